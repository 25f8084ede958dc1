// Outputs written through temporary files: as many at once as a series has
// files, each put in place by commit() and none left behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "output_file.h"
#include "program.h"

namespace zavo_host {
namespace {

namespace fs = std::filesystem;

// A series of 5000 files with --curve holds 5000 outputs until its end.
TEST(OutputFile, FiveThousandAtOnceAllPutInPlace) {
    std::string pattern = "/tmp/zavo-outputs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    constexpr int kOutputs = 5000;
    {
        std::vector<std::unique_ptr<OutputFile>> outputs;
        for (int i = 0; i < kOutputs; ++i) {
            outputs.push_back(
                std::make_unique<OutputFile>((dir / ("c" + std::to_string(i) + ".csv")).string()));
            outputs.back()->write(std::to_string(i) + "\n");
        }
        for (auto &out : outputs) out->commit();
    }
    int files = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
        ++files;
        const std::string name = e.path().filename().string();
        ASSERT_EQ(name.rfind("c", 0), 0u) << "a temporary file left: " << name;
        EXPECT_EQ(zavo_test::read_text(e.path()), name.substr(1, name.size() - 5) + "\n");
    }
    EXPECT_EQ(files, kOutputs);
    // those not committed are removed with their objects
    {
        OutputFile left((dir / "left.csv").string());
        left.write("x");
    }
    EXPECT_FALSE(fs::exists(dir / "left.csv"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), kOutputs);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zavo_host
