// Every input kept in corpus/ played as the fuzzer plays it: the seeds, and the inputs
// that fuzzing found once broke a check. This is what the test suite runs instead of fuzzing.
#include "FormSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::filesystem::path> CorpusInputs()
{
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR))
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::vector<std::uint8_t> Contents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::string TestName(const testing::TestParamInfo<std::filesystem::path>& info)
{
    std::string name = info.param.filename().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class FuzzCorpus : public testing::TestWithParam<std::filesystem::path> { };

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzCorpus, testing::ValuesIn(CorpusInputs()), TestName);

}

TEST_P(FuzzCorpus, PassesEveryCheck)
{
    const std::vector<std::uint8_t> bytes = Contents(GetParam());
    const auto failure = fuzz::PlayFormSession(bytes);
    EXPECT_FALSE(failure) << *failure;
}
