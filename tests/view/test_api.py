"""`zavo view`'s HTTP API through a real client (http.client): who gets in,
what bad requests get, and that its fit is `zavo fit`'s."""

import gzip
import http.client
import json
import os
import signal
import subprocess
import threading
import time

import pytest

from conftest import Server, cli_fit, program, run


def request(server, method, path, body=None, headers=None, host=None, token="header"):
    """One request on a fresh connection; returns (status, headers, body bytes).

    `token` is where the session token goes: "header", "cookie", "query" or
    None; `host` replaces the Host header (None: 127.0.0.1:PORT, "" : none)."""
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    all_headers = dict(headers or {})
    if token == "header":
        all_headers["X-Zavo-Token"] = server.token
    elif token == "cookie":
        all_headers["Cookie"] = f"other=1; zavo_token_{server.port}={server.token}"
    elif token == "query":
        path += ("&" if "?" in path else "?") + "token=" + server.token
    host_header = f"127.0.0.1:{server.port}" if host is None else host
    connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    if host_header:
        connection.putheader("Host", host_header)
    data = None if body is None else (body if isinstance(body, bytes) else json.dumps(body).encode())
    for k, v in all_headers.items():
        connection.putheader(k, v)
    if data is not None:
        connection.putheader("Content-Type", "application/json")
        if "Transfer-Encoding" not in all_headers:
            connection.putheader("Content-Length", str(len(data)))
    connection.endheaders(data)
    response = connection.getresponse()
    result = response.status, dict(response.getheaders()), response.read()
    connection.close()
    return result


def api(server, path, body=None):
    status, _, data = request(server, "GET" if body is None else "POST", path, body)
    return status, json.loads(data)


def test_the_url_is_the_first_line_and_the_token_is_128_random_bits(workdir):
    a = Server(["0", "n87_25C.csv"], workdir)
    b = Server(["0", "n87_25C.csv"], workdir)
    try:
        for s in (a, b):
            assert s.url == f"http://127.0.0.1:{s.port}/?token={s.token}"
            assert len(s.token) == 32 and int(s.token, 16) >= 0
        assert a.token != b.token and a.port != b.port
    finally:
        assert a.stop() == 0 and b.stop() == 0


@pytest.mark.parametrize("token", ["header", "cookie", "query"])
def test_the_token_opens_the_api_from_header_cookie_or_query(server, token):
    status, _, body = request(server, "GET", "/api/session", token=token)
    assert status == 200, body
    assert json.loads(body)["function"]["index"] == 0


@pytest.mark.parametrize("method,path", [
    ("GET", "/"), ("GET", "/app.js"), ("GET", "/vendor/uPlot.iife.min.js"), ("GET", "/api/session"),
    ("POST", "/api/evaluate"), ("POST", "/api/fit"), ("POST", "/api/auto"), ("GET", "/no/such/path"),
    ("GET", "/../../../etc/passwd"),
])
@pytest.mark.parametrize("token", [None, "wrong", "short", "twice"])
def test_without_the_token_every_request_gets_403(server, method, path, token):
    headers = {}
    if token == "wrong":
        headers["X-Zavo-Token"] = "0" * 32
    elif token == "short":
        headers["X-Zavo-Token"] = server.token[:-1]
    elif token == "twice":
        # the right token beside a wrong one: ambiguous, refused
        headers["Cookie"] = f"zavo_token_{server.port}=" + "f" * 32
        path += "?token=" + server.token + "&token=" + "0" * 32
    status, _, body = request(server, method, path, body={} if method == "POST" else None,
                              headers=headers, token=None)
    assert status == 403
    assert "forbidden" in json.loads(body)["error"]


@pytest.mark.parametrize("host,allowed", [
    ("127.0.0.1:{port}", True),
    ("localhost:{port}", True),
    ("LocalHost:{port}", True),
    ("", False),                       # no Host header
    ("evil.example:{port}", False),    # a name rebound to 127.0.0.1
    ("127.0.0.1", False),              # no port
    ("127.0.0.1:1{port}", False),      # another port
    ("localhost.evil.example:{port}", False),
    ("[::1]:{port}", False),
    ("127.0.0.2:{port}", False),
])
def test_the_host_header_must_name_the_loopback_server(server, host, allowed):
    status, _, _ = request(server, "GET", "/api/session", host=host.format(port=server.port))
    assert status == (200 if allowed else 403)


def test_two_host_headers_get_403(server):
    status, _, _ = request(server, "GET", "/api/session", headers={"Host": "evil.example"})
    assert status == 403


def test_the_page_sets_a_strict_cookie_and_forbids_framing_and_caching(server):
    status, headers, body = request(server, "GET", "/", token="query")
    assert status == 200 and body.startswith(b"<!doctype html>")
    assert headers["Content-Type"].startswith("text/html")
    cookie = headers["Set-Cookie"]
    assert cookie.startswith(f"zavo_token_{server.port}={server.token};")
    assert "HttpOnly" in cookie and "SameSite=Strict" in cookie
    assert headers["Cache-Control"] == "no-store"
    assert "frame-ancestors 'none'" in headers["Content-Security-Policy"]
    assert headers["X-Frame-Options"] == "DENY"


@pytest.mark.parametrize("path,media", [
    ("/app.js", "text/javascript"), ("/app.css", "text/css"),
    ("/vendor/uPlot.iife.min.js", "text/javascript"), ("/vendor/uPlot.min.css", "text/css"),
])
def test_the_page_files_come_from_the_program(server, path, media):
    status, headers, body = request(server, "GET", path)
    assert status == 200 and headers["Content-Type"].startswith(media) and len(body) > 100


@pytest.mark.parametrize("path,body", [("/app.js", None), ("/api/session", None), ("/api/evaluate", {})])
def test_answers_go_uncompressed_whatever_the_client_accepts(server, path, body):
    status, headers, data = request(server, "POST" if body is not None else "GET", path, body,
                                    headers={"Accept-Encoding": "br, gzip, deflate"})
    assert status == 200 and "Content-Encoding" not in headers
    assert int(headers["Content-Length"]) == len(data)


@pytest.mark.parametrize("path", ["/n87_25C.csv", "/params.json", "/index.html/../params.json",
                                  "/%2e%2e/%2e%2e/etc/passwd", "/web/app.js", "/api/nothing"])
def test_nothing_else_is_served(server, path):
    status, _, _ = request(server, "GET", path)
    assert status == 404


def test_the_session_holds_the_function_the_spectra_and_the_start(server, workdir):
    status, session = api(server, "/api/session")
    assert status == 200
    assert session["package"] == "zavo"
    names = [p["name"] for p in session["function"]["parameters"]]
    assert len(names) == 24 and names[0] == "R1" and names[8] == "σdc"
    assert [s["name"] for s in session["spectra"]] == ["n87_25C.csv", "n87_55C.csv"]
    assert len(session["spectra"][0]["frequency"]) == 201
    start = session["start"]
    # as a parameter file: bounds only where the file gives them
    assert start["R1"] == {"value": 500, "vary": True, "log": True}
    assert start["αdrc1"] == {"value": 0.2, "vary": True, "min": 0, "max": 0.95, "log": False}
    assert start["σdc"]["vary"] is False
    assert start["τHN1"] == {"value": 0, "vary": False, "log": False}
    assert session["current"] == start
    # and the bounds of each name beside
    by_name = {p["name"]: p for p in session["function"]["parameters"]}
    assert by_name["R1"]["bounds"] == {"min": 0, "max": None, "min_open": True, "max_open": False}
    assert by_name["αdrc1"]["bounds"] == {"min": 0, "max": 1, "min_open": False, "max_open": True}


def test_evaluate_gives_the_model_zavo_eval_gives(server, workdir):
    status, session = api(server, "/api/session")
    f = session["spectra"][1]["frequency"]
    status, model = api(server, "/api/evaluate", {"spectrum": 1, "parameters": session["start"], "points": 50})
    assert status == 200
    assert len(model["eps_real"]) == len(f) == len(model["residual_imag"])
    (workdir / "start.json").write_text(json.dumps(session["start"]))
    lo, hi = min(f), max(f)
    csv = run(["eval", "0", "--params", "start.json", "--freq", f"{lo!r}:{hi!r}:50"], workdir).stdout
    rows = [list(map(float, line.split(","))) for line in csv.splitlines()[1:]]
    curve = model["curve"]
    # the same doubles, to the last bit
    assert [r[0] for r in rows] == curve["frequency"]
    assert [r[1] for r in rows] == curve["eps_real"]
    assert [r[2] for r in rows] == curve["eps_imag"]
    # the active elements' contributions on the curve
    assert [e["element"] for e in curve["elements"]] == ["DRC1", "DRC2"]
    assert all(len(e["eps_real"]) == 50 for e in curve["elements"])
    # and the current values follow
    assert api(server, "/api/session")[1]["current"] == session["start"]


@pytest.mark.parametrize("body,message", [
    (b"", "not JSON"),
    (b"{", "not JSON"),
    (b"[1,2]", "must be a JSON object"),
    ({"spectrum": 2}, "\"spectrum\" must be an index from 0 to 1"),
    ({"spectrum": -1}, "\"spectrum\""),
    ({"spectrum": 0.5}, "\"spectrum\""),
    ({"spectrum": "0"}, "\"spectrum\""),
    ({"points": 10001}, "\"points\""),
    ({"parameters": [1]}, "\"parameters\" must be an object"),
    ({"parameters": {"R9": 1}}, "parameter 'R9': unknown"),
    ({"parameters": {"R1": {"value": 5, "max": 1}}}, "outside its bounds"),
    ({"parameters": {"R1": 1, "r1": 2}}, "named twice"),
    ({"parameters": {"alphadrc1": {"value": -1, "log": True}}}, "log scale needs a positive value"),
    ({"paramters": {}}, "unknown member 'paramters'"),
    # within the megabyte, deep enough to overflow the stack of a recursive walk
    pytest.param(b'{"parameters": {"R1": ' + b"[" * 200000 + b"]" * 200000 + b"}}", "nested deeper than 32 levels",
                 id="nested-200000-deep"),
])
def test_a_bad_request_gets_400_and_a_message(server, body, message):
    for path in ("/api/evaluate", "/api/fit"):
        if path == "/api/fit" and isinstance(body, dict) and "points" in body:
            continue
        status, _, data = request(server, "POST", path, body)
        assert status == 400, (path, data)
        assert message in json.loads(data)["error"]


@pytest.mark.parametrize("path", ["/api/fit", "/api/auto"])
def test_a_varied_start_outside_the_bounds_of_its_name_gets_400(server, path):
    status, reply = api(server, path, {"parameters": {"epsinf": 0.5, "Deltaeps1": 1}})
    # no position: it would be one in the request's text, not in a file
    assert status == 400 and reply["error"].startswith("parameters: parameter 'epsinf': start value 0.5 is outside its bounds")


def test_a_fit_from_values_the_data_cannot_be_compared_with_gets_400(server):
    # the model at these values is negative: the log weighting cannot compare it
    status, reply = api(server, "/api/fit", {"parameters": {"epsinf": {"value": -5, "vary": False}, "Deltaeps1": 1,
                                                            "tauHN1": 1e-5}})
    assert status == 400 and "cannot fit from these start values" in reply["error"]


def chunked(data):
    return b"%x\r\n" % len(data) + data + b"\r\n0\r\n\r\n"


@pytest.mark.parametrize("headers,encode", [
    ({}, lambda data: data),
    # a chunked body, and one that inflates past the limit, are held to it as they are read
    ({"Transfer-Encoding": "chunked"}, chunked),
    ({"Content-Encoding": "gzip"}, gzip.compress),
], ids=["length", "chunked", "gzip"])
def test_a_huge_body_is_refused_and_the_server_goes_on(server, headers, encode):
    status, _, data = request(server, "POST", "/api/evaluate", encode(b"{" + b" " * (2 << 20) + b"}"),
                              headers=headers)
    assert status == 413 and "larger than 1 MiB" in json.loads(data)["error"]
    # and a body within it is read so too
    status, _, data = request(server, "POST", "/api/evaluate", encode(b'{"points": 3}'), headers=headers)
    assert status == 200 and len(json.loads(data)["curve"]["frequency"]) == 3
    assert api(server, "/api/session")[0] == 200


def test_a_post_without_a_body_is_a_bad_request(server):
    # no Content-Length and no Transfer-Encoding: an empty body, answered at once
    status, _, data = request(server, "POST", "/api/fit")
    assert status == 400 and json.loads(data)["error"] == "the request body is not JSON"


def without_seconds(entry):
    """An entry but for its time and the command line that made it."""
    return {k: v for k, v in entry.items() if k not in ("seconds", "command_line")}


def test_the_fit_is_zavo_fits_result_entry(server, workdir):
    status, session = api(server, "/api/session")
    status, entry = api(server, "/api/fit", {"spectrum": 0, "parameters": session["start"]})
    assert status == 200
    cli = cli_fit(workdir, "n87_25C.csv", "params.json")
    assert without_seconds(entry) == without_seconds(cli)
    assert entry["command_line"][1:] == ["view", "0", "n87_25C.csv", "n87_55C.csv", "--params", "params.json",
                                         "--no-browser"]
    # the fitted values are now the current ones, ready for the next file
    current = api(server, "/api/session")[1]["current"]
    assert current["R1"]["value"] == entry["parameters"]["R1"]["value"]
    assert current["σdc"] == session["start"]["σdc"]


def test_a_result_file_as_the_start_fits_as_zavo_fit_refits_it(workdir):
    # one start from the fitted values, not the default waves
    run(["fit", "0", "n87_25C.csv", "--params", "params.json", "--out", "result.json"], workdir)
    s = Server(["0", "n87_55C.csv", "--params", "result.json"], workdir)
    try:
        status, entry = api(s, "/api/fit", {"parameters": api(s, "/api/session")[1]["start"]})
        assert status == 200 and entry["starts"]["run"] == 1
        assert without_seconds(entry) == without_seconds(cli_fit(workdir, "n87_55C.csv", "result.json"))
    finally:
        assert s.stop() == 0


@pytest.mark.parametrize("fitted,options,warning", [
    ([], [], ""),
    (["--weight", "unit"], ["--weight", "unit"], ""),
    (["--weight", "unit", "--fmin", "1000"], [],
     "zavo: warning: result.json: fit entry 0 was fitted with --weight unit, --fmin 1000 Hz; this fit is with "
     "--weight log, no --fmin (a result file gives the start values, not these options)\n"),
])
def test_a_result_file_fitted_otherwise_is_said_as_zavo_fit_says_it(workdir, fitted, options, warning):
    # the page's chi2 is not the file's: the options that would make it so
    run(["fit", "0", "n87_25C.csv", "--params", "params.json", "--out", "result.json", *fitted], workdir)
    s = Server(["0", "n87_25C.csv", "--params", "result.json", *options], workdir)
    s.process.terminate()
    _, err = s.process.communicate(timeout=15)
    assert s.process.returncode == 0
    assert err == warning


@pytest.mark.parametrize("parameters,params_file", [
    ({}, None),
    ({"σdc": {"value": 1000, "vary": False}}, {"σdc": {"value": 1000, "vary": False}}),
])
def test_auto_is_zavo_fit_autos_result_entry(server, workdir, parameters, params_file):
    status, entry = api(server, "/api/auto", {"spectrum": 0, "parameters": parameters})
    assert status == 200, entry
    args = ["fit", "0", "n87_25C.csv", "--auto", "--out", "auto.json"]
    if params_file is not None:
        (workdir / "fixed.json").write_text(json.dumps(params_file))
        args += ["--params", "fixed.json"]
    run(args, workdir)
    cli = json.loads((workdir / "auto.json").read_text())["fits"][0]
    assert without_seconds(entry) == without_seconds(cli)
    # the chosen model's values are the current ones: a fit from them goes on from there
    current = api(server, "/api/session")[1]["current"]
    for name, p in entry["parameters"].items():
        assert current[name]["value"] == p["value"], name
        assert current[name]["vary"] == p["vary"], name


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM])
def test_a_signal_stops_the_server_with_exit_0_and_no_file_written(workdir, sig):
    before = sorted(p.name for p in workdir.iterdir())
    s = Server(["0", "n87_25C.csv", "--params", "params.json"], workdir)
    # a connection left open must not hold the server
    idle = http.client.HTTPConnection("127.0.0.1", s.port, timeout=30)
    idle.request("GET", "/api/session", headers={"X-Zavo-Token": s.token})
    idle.getresponse().read()
    assert api(s, "/api/fit", {"parameters": api(s, "/api/session")[1]["start"]})[0] == 200
    assert s.stop(sig) == 0
    idle.close()
    assert sorted(p.name for p in workdir.iterdir()) == before


def test_a_second_signal_while_the_server_stops_still_exits_0(workdir):
    # `timeout` signals the process and then its group: the second signal
    # comes while the first is stopping the server (here held for a moment
    # by an idle kept-alive connection)
    s = Server(["0", "n87_25C.csv", "--params", "params.json"], workdir)
    idle = http.client.HTTPConnection("127.0.0.1", s.port, timeout=30)
    idle.request("GET", "/api/session", headers={"X-Zavo-Token": s.token})
    idle.getresponse().read()
    s.process.send_signal(signal.SIGTERM)
    time.sleep(0.2)
    assert s.stop(signal.SIGTERM) == 0
    idle.close()


def cpu_seconds(pid):
    """The user and system time of process `pid` so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM])
def test_a_signal_ends_a_fit_under_way(workdir, sig):
    # 50 000 points and 16 starts on one thread: seconds of work, long after the signal
    run(["eval", "0", "--params", "params.json", "--freq", "1e-2:1e7:50000", "--out", "long.csv"],
        workdir)
    s = Server(["0", "long.csv", "--params", "params.json", "--starts", "16", "--threads", "1"],
               workdir)
    start = api(s, "/api/session")[1]["start"]
    for name in ("R1", "C2"):
        start[name]["value"] *= 3
    answer = {}

    def fit():
        try:
            answer["status"], answer["body"] = api(s, "/api/fit", {"parameters": start})
        except (ConnectionError, http.client.HTTPException) as e:
            answer["error"] = e

    client = threading.Thread(target=fit)
    client.start()
    # the fit is under way once the server has spent half a second on it
    while cpu_seconds(s.process.pid) < 0.5 and client.is_alive():
        time.sleep(0.01)
    assert client.is_alive(), "the fit ended before the signal"
    assert s.stop(sig) == 0
    client.join()
    # the fit was abandoned: an error answer, or the connection closed with the server
    if "error" not in answer:
        assert answer["status"] == 500 and answer["body"] == {"error": "the fit was interrupted"}


@pytest.mark.parametrize("args,status,message", [
    (["view", "0", "n87_25C.csv", "--port", "70000"], 2, "--port"),
    (["view", "0", "n87_25C.csv", "--weight", "square"], 2, "--weight"),
    (["view", "0"], 2, "DATA"),
    (["view", "0", "missing.csv", "--no-browser"], 1, "missing.csv"),
    (["view", "0", "n87_25C.csv", "--params", "n87_25C.csv", "--no-browser"], 1, "n87_25C.csv"),
])
def test_bad_command_lines(workdir, args, status, message):
    result = run(args, workdir, check=False)
    assert result.returncode == status
    assert result.stderr.startswith("zavo: error: ") and message in result.stderr
    assert result.stdout == ""


def test_a_url_that_cannot_be_printed_is_an_error_without_a_browser(workdir):
    # no one could learn the token: the server does not stay up for nothing
    with open("/dev/full", "w") as full:
        result = subprocess.run([program(), "view", "0", "n87_25C.csv", "--no-browser"], cwd=workdir,
                                stdout=full, stderr=subprocess.PIPE, text=True, timeout=60)
    assert result.returncode == 1
    assert result.stderr == "zavo: error: cannot write to standard output\n"


def test_a_port_in_use_is_an_error(workdir, server):
    result = run(["view", "0", "n87_25C.csv", "--port", str(server.port), "--no-browser"], workdir, check=False)
    assert result.returncode == 1
    assert result.stderr.startswith("zavo: error: --port ") and result.stdout == ""


def test_the_browser_is_opened_with_the_url(workdir, tmp_path):
    # an xdg-open of our own on PATH records its arguments
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    record = tmp_path / "opened"
    (bin_dir / "xdg-open").write_text(f"#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > {record}\n")
    (bin_dir / "xdg-open").chmod(0o755)
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
    process = subprocess.Popen([program(), "view", "0", "n87_25C.csv"], cwd=workdir, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    url = process.stdout.readline().strip()
    try:
        # xdg-open runs beside the server: waited for, however loaded the machine
        deadline = time.monotonic() + 60
        while not (record.exists() and record.read_text().count("\n") == 2):
            assert time.monotonic() < deadline, "xdg-open was not run"
            time.sleep(0.05)
        assert record.read_text() == f"1\n{url}\n"
    finally:
        process.send_signal(signal.SIGTERM)
        assert process.wait(timeout=15) == 0
        process.stdout.close()
        process.stderr.close()
