"""`zavo view`'s page in headless Chromium, driven by Selenium: it loads
without a console error, a slider redraws the model, Fit gives `zavo fit`'s
chi2 and values (and a series' as the file changes), Save downloads a
parameter file that --params accepts, data a log axis cannot show is
counted, a spectrum of many points thinned for drawing.

Skipped, with the reason, only when Chromium or its driver cannot start."""

import json
import os
import shutil

import pytest
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

from conftest import Server, cli_fit, run
from test_api import api

# what the machine's closed network and a clean profile need; a container's
# small /dev/shm would crash the renderer
CHROMIUM_FLAGS = ["--headless=new", "--disable-gpu", "--disable-dev-shm-usage", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--window-size=1400,1200"]


@pytest.fixture
def downloads(tmp_path):
    d = tmp_path / "downloads"
    d.mkdir()
    return d


@pytest.fixture
def browser(tmp_path, downloads):
    chromium = os.environ.get("ZAVO_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    driver_path = os.environ.get("ZAVO_CHROMEDRIVER") or shutil.which("chromedriver")
    if not chromium or not driver_path:
        pytest.skip("chromium cannot start: chromium or chromedriver not found on PATH "
                    "(ZAVO_CHROMIUM, ZAVO_CHROMEDRIVER name them)")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in CHROMIUM_FLAGS:
        options.add_argument(flag)
    options.add_argument(f"--user-data-dir={tmp_path / 'profile'}")
    # Chromium's sandbox refuses to run as root; users are not root
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        driver = webdriver.Chrome(service=Service(driver_path), options=options)
    except WebDriverException as e:
        pytest.skip(f"chromium cannot start: {e.msg}")
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
    yield driver
    driver.quit()


def wait(driver, condition, seconds=30):
    return WebDriverWait(driver, seconds, poll_frequency=0.05).until(lambda d: condition(d))


def draws(driver):
    return int(driver.execute_script("return Number(document.body.dataset.draws || 0)"))


def console_errors(driver):
    return [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def open_page(driver, server):
    driver.get(server.url)
    wait(driver, lambda d: draws(d) >= 1)
    return driver


def row(driver, name):
    return driver.find_element(By.CSS_SELECTOR, f'tr[data-parameter="{name}"]')


def row_value(driver, name):
    return float(row(driver, name).find_element(By.CSS_SELECTOR, "input.number").get_attribute("data-value"))


def plot_pixels(driver, plot):
    return driver.execute_script(f"return document.querySelector('#{plot} canvas').toDataURL()")


def click(driver, button):
    """Clicks Fit or Auto, waits for the answer; returns the chi2 the report shows."""
    answers = lambda d: int(d.execute_script("return Number(document.body.dataset.answers || 0)"))
    before = answers(driver)
    driver.find_element(By.ID, button).click()
    wait(driver, lambda d: answers(d) > before, 120)
    return float(driver.find_element(By.ID, "chi2").get_attribute("data-value"))


def click_fit(driver):
    chi2 = click(driver, "fit")
    assert driver.find_element(By.ID, "status").text == "fit: converged"
    return chi2


def test_the_page_loads_without_a_console_error(browser, server):
    open_page(browser, server)
    assert console_errors(browser) == []
    assert browser.title == "zavo view: DRC-DRC-(3HN|1UDR)"
    assert len(browser.find_elements(By.CSS_SELECTOR, "#parameters tbody tr")) == 24
    # the two electrode elements of the start values, each as its own line
    legend = browser.find_element(By.CSS_SELECTOR, "#plot-a .u-legend").text
    assert "DRC1" in legend and "DRC2" in legend and "HN1" not in legend
    # every view draws, none with an error
    for view in ("sigma", "modulus", "tand", "cole", "eps"):
        Select(browser.find_element(By.ID, "view")).select_by_value(view)
        assert browser.find_elements(By.CSS_SELECTOR, "#plot-a canvas")
    assert console_errors(browser) == []


def settled(driver, server, name):
    """Waits until no evaluation is in flight and the server's current value
    of `name` is the row's: the model of the row's values is drawn."""
    wait(driver, lambda d: d.execute_script("return document.body.dataset.evaluating") == "false"
         and api(server, "/api/session")[1]["current"][name]["value"] == row_value(d, name))


def test_moving_a_slider_redraws_the_model(browser, server):
    open_page(browser, server)
    settled(browser, server, "R1")
    before = plot_pixels(browser, "plot-b")
    assert row_value(browser, "R1") == 500
    slider = row(browser, "R1").find_element(By.CSS_SELECTOR, "input.slider")
    count = draws(browser)
    slider.send_keys(*[Keys.ARROW_RIGHT] * 60)
    wait(browser, lambda d: draws(d) > count)
    # the last values reach the server and are drawn
    r1 = row_value(browser, "R1")
    assert r1 > 500 * 1.5
    settled(browser, server, "R1")
    assert plot_pixels(browser, "plot-b") != before
    # a reloaded page goes on from these values
    moved = row_value(browser, "R1")
    open_page(browser, server)
    assert row_value(browser, "R1") == moved
    assert console_errors(browser) == []


def test_fit_gives_the_chi2_and_values_of_the_command_line_and_carries_them_over(browser, server, workdir):
    open_page(browser, server)
    chi2 = click_fit(browser)
    cli = cli_fit(workdir, "n87_25C.csv", "params.json")
    assert chi2 == cli["chi2"]
    for name, p in cli["parameters"].items():
        assert row_value(browser, name) == p["value"], name
        if p["vary"]:
            assert row(browser, name).find_element(By.CSS_SELECTOR, "td.fitted").text.startswith(
                row(browser, name).find_element(By.CSS_SELECTOR, "input.number").get_attribute("value")[:4])

    # the next file starts from these values, as in a series fit
    Select(browser.find_element(By.ID, "spectrum")).select_by_index(1)
    assert row_value(browser, "R1") == cli["parameters"]["R1"]["value"]
    chi2_second = click_fit(browser)
    run(["fit", "0", "n87_25C.csv", "n87_55C.csv", "--params", "params.json", "--out", "series.json"], workdir)
    series = json.loads((workdir / "series.json").read_text())["fits"]
    assert chi2_second == series[1]["chi2"]
    assert console_errors(browser) == []


def test_save_downloads_a_parameter_file_that_params_accepts(browser, server, workdir, downloads):
    open_page(browser, server)
    browser.find_element(By.ID, "save").click()
    saved = downloads / "n87_25C-params.json"
    wait(browser, lambda d: saved.exists() and saved.stat().st_size > 0)
    # the start values as saved fit as the bundled file does
    shutil.copy(saved, workdir / "saved.json")
    without_seconds = lambda e: {k: v for k, v in e.items() if k not in ("seconds", "command_line")}
    assert without_seconds(cli_fit(workdir, "n87_25C.csv", "saved.json")) == \
        without_seconds(cli_fit(workdir, "n87_25C.csv", "params.json"))

    # after a fit and a value typed by hand, the file holds the page's values:
    # fitted from it, the command line gives the page's next fit
    click_fit(browser)
    field = row(browser, "ε∞").find_element(By.CSS_SELECTOR, "input.number")
    field.clear()
    field.send_keys("2.5", Keys.TAB)
    wait(browser, lambda d: row_value(d, "ε∞") == 2.5)
    saved.unlink()
    browser.find_element(By.ID, "save").click()
    wait(browser, lambda d: saved.exists() and saved.stat().st_size > 0)
    content = json.loads(saved.read_text())
    assert content["ε∞"]["value"] == 2.5 and content["ε∞"]["vary"] is False
    assert content["R1"]["value"] == row_value(browser, "R1")
    shutil.copy(saved, workdir / "saved.json")
    assert click_fit(browser) == cli_fit(workdir, "n87_25C.csv", "saved.json")["chi2"]
    assert console_errors(browser) == []


def test_a_fit_and_a_typed_value_keep_the_scale_the_parameter_file_gave(browser, workdir, downloads):
    # R1 and C2 fitted on a linear scale, as the file says
    params = json.loads((workdir / "params.json").read_text())
    params["R1"] = {"value": 500, "log": False}
    params["C2"] = {"value": 1e-8, "log": False}
    (workdir / "linear.json").write_text(json.dumps(params))
    s = Server(["0", "n87_25C.csv", "n87_55C.csv", "--params", "linear.json"], workdir)
    try:
        open_page(browser, s)
        click(browser, "fit")
        field = row(browser, "C2").find_element(By.CSS_SELECTOR, "input.number")
        field.clear()
        field.send_keys("1.5e-8", Keys.TAB)
        wait(browser, lambda d: row_value(d, "C2") == 1.5e-8)
        browser.find_element(By.ID, "save").click()
        saved = downloads / "n87_25C-params.json"
        wait(browser, lambda d: saved.exists() and saved.stat().st_size > 0)
        content = json.loads(saved.read_text())
        assert content["R1"]["log"] is False and content["C2"]["log"] is False
        assert content["R1"]["value"] == row_value(browser, "R1") != 500
        # the page's next fit is the command line's from the saved file
        shutil.copy(saved, workdir / "saved.json")
        assert click(browser, "fit") == cli_fit(workdir, "n87_25C.csv", "saved.json")["chi2"]
        assert console_errors(browser) == []
    finally:
        assert s.stop() == 0


def test_auto_keeps_what_was_fixed_by_hand_and_gives_zavo_fit_autos_result(browser, server, workdir):
    open_page(browser, server)
    chi2 = click(browser, "auto")
    # σdc, fixed at 1000 by the parameter file, is what the page keeps
    (workdir / "fixed.json").write_text(json.dumps({"σdc": {"value": 1000, "vary": False, "log": True}}))
    run(["fit", "0", "n87_25C.csv", "--auto", "--params", "fixed.json", "--out", "auto.json"], workdir)
    cli = json.loads((workdir / "auto.json").read_text())["fits"][0]
    assert chi2 == cli["chi2"]
    for name, p in cli["parameters"].items():
        assert row_value(browser, name) == p["value"], name
        checkbox = row(browser, name).find_element(By.CSS_SELECTOR, "input.vary")
        assert checkbox.is_selected() == p["vary"], name
    assert "candidates" in browser.find_element(By.ID, "report").text
    assert console_errors(browser) == []


def test_reset_returns_to_the_start_values(browser, server):
    open_page(browser, server)
    click_fit(browser)
    assert row_value(browser, "R1") != 500
    browser.find_element(By.ID, "reset").click()
    assert row_value(browser, "R1") == 500
    assert not browser.find_elements(By.ID, "chi2")


def test_a_fit_that_does_not_converge_says_so_once_its_model_is_drawn(browser, workdir):
    s = Server(["0", "n87_25C.csv", "--params", "params.json", "--max-iterations", "2"], workdir)
    try:
        open_page(browser, s)
        count = draws(browser)
        click(browser, "fit")
        wait(browser, lambda d: draws(d) > count and d.execute_script("return document.body.dataset.evaluating") == "false")
        assert browser.find_element(By.ID, "status").text == "fit: not converged"
        assert "NOT converged" in browser.find_element(By.ID, "report").text
        assert console_errors(browser) == []
    finally:
        assert s.stop() == 0


def test_a_reloaded_page_keeps_a_vary_box_changed_by_hand(browser, server):
    open_page(browser, server)
    for name in ("ε∞", "R1"):
        row(browser, name).find_element(By.CSS_SELECTOR, "input.vary").click()
    wait(browser, lambda d: api(server, "/api/session")[1]["current"]["ε∞"]["vary"] is True
         and api(server, "/api/session")[1]["current"]["R1"]["vary"] is False)
    open_page(browser, server)
    assert row(browser, "ε∞").find_element(By.CSS_SELECTOR, "input.vary").is_selected()
    assert not row(browser, "R1").find_element(By.CSS_SELECTOR, "input.vary").is_selected()
    assert console_errors(browser) == []


@pytest.mark.parametrize("field,text,message", [
    ("input.number", "1,5", "R1 value: '1,5' is not a number"),
    ("input.number", "500 Ω", "R1 value: '500 Ω' is not a number"),
    ("input.number", "", "R1 value: a number is needed"),
    ("input.bound.max", "abc", "R1 maximum: 'abc' is neither a number nor none"),
])
def test_text_a_row_cannot_take_is_said_and_neither_fitted_nor_saved(browser, server, downloads, field, text, message):
    open_page(browser, server)
    settled(browser, server, "R1")
    typed = row(browser, "R1").find_element(By.CSS_SELECTOR, field)
    typed.clear()
    typed.send_keys(text, Keys.TAB)
    status = lambda d: d.find_element(By.ID, "status").text
    wait(browser, lambda d: status(d).startswith(message))
    # what the field shows is not what the row holds: Fit and Save refuse
    browser.find_element(By.ID, "fit").click()
    assert status(browser).startswith(message) and status(browser).endswith("fit not started")
    browser.find_element(By.ID, "save").click()
    assert status(browser).endswith("not saved")
    assert not browser.find_elements(By.ID, "chi2") and not list(downloads.iterdir())
    # corrected, the message goes and the fit runs
    typed.clear()
    typed.send_keys("600" if field == "input.number" else "", Keys.TAB)
    wait(browser, lambda d: status(d) == "" and d.execute_script("return document.body.dataset.evaluating") == "false")
    click_fit(browser)


@pytest.mark.parametrize("button", ["fit", "auto"])
def test_the_file_stays_while_a_fit_is_under_way(browser, server, button):
    open_page(browser, server)
    # the fit's request held until the test lets it go
    browser.execute_script("""
        const fetch = window.fetch;
        window.fetch = (path, init) => !['/api/fit', '/api/auto'].includes(path) ? fetch(path, init)
            : new Promise((resolve) => { window.letGo = () => resolve(fetch(path, init)); });""")
    browser.find_element(By.ID, button).click()
    wait(browser, lambda d: d.execute_script("return typeof window.letGo") == "function")
    spectrum = browser.find_element(By.ID, "spectrum")
    if spectrum.is_enabled():
        Select(spectrum).select_by_index(1)
    browser.execute_script("window.letGo()")
    wait(browser, lambda d: d.find_elements(By.ID, "chi2"), 120)
    # the report is the fit of the file the selector shows
    assert Select(spectrum).first_selected_option.text == "n87_25C.csv"
    assert browser.find_element(By.ID, "report").text.startswith("n87_25C.csv")
    assert spectrum.is_enabled()
    assert console_errors(browser) == []


def test_a_reloaded_page_shows_the_file_and_the_view_it_showed(browser, server):
    open_page(browser, server)
    Select(browser.find_element(By.ID, "spectrum")).select_by_index(1)
    Select(browser.find_element(By.ID, "view")).select_by_value("tand")
    click_fit(browser)
    r1 = row_value(browser, "R1")
    open_page(browser, server)
    assert Select(browser.find_element(By.ID, "spectrum")).first_selected_option.text == "n87_55C.csv"
    assert Select(browser.find_element(By.ID, "view")).first_selected_option.get_attribute("value") == "tand"
    # tan δ has one panel
    assert browser.find_elements(By.CSS_SELECTOR, "#plot-a canvas") and not browser.find_elements(By.CSS_SELECTOR, "#plot-b canvas")
    # the values the fit left, and the next fit that file's
    assert row_value(browser, "R1") == r1
    click_fit(browser)
    assert browser.find_element(By.ID, "report").text.startswith("n87_55C.csv")
    assert console_errors(browser) == []


@pytest.mark.parametrize("key,side", [(Keys.END, "max"), (Keys.HOME, "min")])
def test_a_log_slider_at_a_bound_of_the_file_stops_on_it(browser, workdir, key, side):
    params = json.loads((workdir / "params.json").read_text())
    params["R1"] = {"value": 500, "min": 0.7, "max": 2204224.625}
    (workdir / "bounded.json").write_text(json.dumps(params))
    s = Server(["0", "n87_25C.csv", "--params", "bounded.json"], workdir)
    try:
        open_page(browser, s)
        slider = row(browser, "R1").find_element(By.CSS_SELECTOR, "input.slider")
        # at the end the slider's range moves to the bound
        for _ in range(4):
            slider.send_keys(key)
        settled(browser, s, "R1")
        assert row_value(browser, "R1") == params["R1"][side]
        assert browser.find_element(By.ID, "status").text == ""
        click_fit(browser)
    finally:
        assert s.stop() == 0


def markers(driver):
    return int(driver.execute_script("return Number(document.body.dataset.markers)"))


def notes(driver):
    return driver.find_element(By.ID, "notes").text


def real_below_zero_at_the_top(path, count=5):
    """ε′ below zero at the `count` highest frequencies of the data file
    `path`, as an inductive lead gives."""
    lines = path.read_text().splitlines()
    for k in range(len(lines) - count, len(lines)):
        f, e1, e2 = lines[k].split(",")
        lines[k] = ",".join([f, "-" + e1, e2])
    path.write_text("\n".join(lines) + "\n")


@pytest.mark.parametrize("view,note", [
    ("eps", "ε′: 5 of 201 points ≤ 0 or not finite, not shown on the log axis"),
    ("sigma", "σ″ (S/cm): 5 of 201 points ≤ 0 or not finite, not shown on the log axis"),
    ("modulus", "M′: 5 of 201 points ≤ 0 or not finite, not shown on the log axis"),
    ("tand", "tan δ: 5 of 201 points ≤ 0 or not finite, not shown on the log axis"),
    ("cole", ""),
])
def test_data_a_log_axis_cannot_show_is_counted_beside_the_plot(browser, workdir, view, note):
    shutil.copy(workdir / "n87_25C.csv", workdir / "inductive.csv")
    real_below_zero_at_the_top(workdir / "inductive.csv")
    s = Server(["0", "n87_25C.csv", "inductive.csv", "--params", "params.json"], workdir)
    try:
        open_page(browser, s)
        Select(browser.find_element(By.ID, "view")).select_by_value(view)
        assert notes(browser) == ""
        count = draws(browser)
        Select(browser.find_element(By.ID, "spectrum")).select_by_index(1)
        wait(browser, lambda d: draws(d) > count)
        assert notes(browser) == note
        assert console_errors(browser) == []
    finally:
        assert s.stop() == 0


def test_a_spectrum_of_many_points_is_thinned_for_drawing_only(browser, workdir):
    # 20 001 frequencies, the five highest with ε′ below zero
    run(["eval", "0", "--params", "params.json", "--freq", "100:1e6:20001", "--out", "many.csv"], workdir)
    real_below_zero_at_the_top(workdir / "many.csv")
    s = Server(["0", "n87_25C.csv", "many.csv", "--params", "params.json"], workdir)
    try:
        open_page(browser, s)
        assert markers(browser) == 201
        count = draws(browser)
        Select(browser.find_element(By.ID, "spectrum")).select_by_index(1)
        wait(browser, lambda d: draws(d) > count)
        # as `zavo fit --plot` draws it: 2000 markers spread over the points,
        # every point counted
        assert markers(browser) == 2000
        assert notes(browser) == "ε′: 5 of 20001 points ≤ 0 or not finite, not shown on the log axis"
        assert console_errors(browser) == []
    finally:
        assert s.stop() == 0


def test_a_window_1280_pixels_wide_shows_the_fitted_values_without_scrolling_sideways(browser, server):
    browser.set_window_size(1280, 800)
    open_page(browser, server)
    click_fit(browser)
    width = "return [document.documentElement.scrollWidth, document.documentElement.clientWidth]"
    scrolled, shown = browser.execute_script(width)
    assert scrolled <= shown
    # the plots follow the window as it narrows and widens
    plot = lambda d: d.execute_script("return document.querySelector('#plot-a canvas').getBoundingClientRect().width")
    wide = plot(browser)
    browser.set_window_size(1200, 800)
    wait(browser, lambda d: plot(d) < wide)
    browser.set_window_size(1280, 800)
    wait(browser, lambda d: plot(d) == wide)


def pixels_of(driver, plot, rgb):
    """How many pixels of the first canvas of `plot` have about the colour `rgb`."""
    return driver.execute_script("""
        const [id, rgb] = arguments;
        const c = document.querySelector('#' + id + ' canvas');
        const p = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < p.length; i += 4)
            if (p[i + 3] > 200 && [0, 1, 2].every((k) => Math.abs(p[i + k] - rgb[k]) < 40)) n++;
        return n;""", plot, rgb)


@pytest.mark.parametrize("view", ["eps", "cole"])
def test_the_model_of_a_spectrum_of_one_frequency_is_drawn_as_a_dot(browser, workdir, view):
    (workdir / "one.csv").write_text("frequency_hz,eps_real,eps_imag\n1000,5e5,2e6\n")
    s = Server(["0", "one.csv", "--params", "params.json"], workdir)
    try:
        open_page(browser, s)
        Select(browser.find_element(By.ID, "view")).select_by_value(view)
        model = (0xd2, 0x46, 0x1e)
        wait(browser, lambda d: pixels_of(d, "plot-a", model) > 0)
        assert console_errors(browser) == []
    finally:
        assert s.stop() == 0
