/*
 * Compares the Base64 coder and the CRC with Python's on random inputs of 0 to 300 bytes. The
 * inputs are written as one hex line each, a small script prints the Base64 text and CRC for each
 * line, and line n of its output is matched with input n. Without python3 the test is skipped.
 */
#include "midi/Base64Crc.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
/** Python's base64 and zlib modules as the independent reference: one run for every length. */
class Base64AgainstPython : public vx_test::TempHome
{
};

TEST_F (Base64AgainstPython, EncodingDecodingAndCrcMatchPythonOnEveryLength)
{
    juce::ChildProcess probe;

    if (!probe.start ("python3 --version") || !probe.waitForProcessToFinish (10000) || probe.getExitCode() != 0)
        GTEST_SKIP() << "python3 is not available";

    std::mt19937 rng (20261213);
    std::vector<std::vector<uint8_t>> inputs;
    juce::String hex_lines;

    for (int n = 0; n <= 300; ++n)
    {
        std::vector<uint8_t> data ((size_t) n);
        for (auto& b : data)
            b = (uint8_t) (rng() & 0xFF);

        // Group size 0 leaves out the spaces between bytes. The input of length 0 becomes an empty
        // line, which the script still answers.
        hex_lines << juce::String::toHexString (data.data(), n, 0) << "\n";
        inputs.push_back (std::move (data));
    }

    const auto input_file = homeFolder().getChildFile ("inputs.txt");
    const auto script_file = homeFolder().getChildFile ("reference.py");
    ASSERT_TRUE (input_file.replaceWithText (hex_lines));
    ASSERT_TRUE (
        script_file.replaceWithText ("import base64, sys, zlib\n"
                                     "for line in open(sys.argv[1]):\n"
                                     "    data = bytes.fromhex(line.strip())\n"
                                     "    print(base64.b64encode(data).decode(), zlib.crc32(data) ^ 0xFFFFFFFF)\n"));

    juce::ChildProcess python;
    ASSERT_TRUE (
        python.start (juce::StringArray{"python3", script_file.getFullPathName(), input_file.getFullPathName()}));
    // The output is read before waiting: a child whose pipe is full would block and not finish.
    const auto output = python.readAllProcessOutput();
    ASSERT_TRUE (python.waitForProcessToFinish (30000));

    auto lines = juce::StringArray::fromLines (output);
    // Drops the empty string after the last line break. The answer for length 0 stays, since it
    // still holds a CRC.
    lines.removeEmptyStrings (false);
    ASSERT_EQ (lines.size(), (int) inputs.size());

    for (size_t n = 0; n < inputs.size(); ++n)
    {
        const auto& data = inputs[n];
        const auto fields = juce::StringArray::fromTokens (lines[(int) n], " ", "");
        // For length 0 the text before the space is empty; whichever way the line is split, the
        // expected text is empty and the CRC is the last field.
        const auto expected_text = fields.size() == 2 ? fields[0] : juce::String();
        // Read as 64 bits because the CRC can exceed a signed 32-bit integer; for length 0 it is
        // 4294967295.
        const auto expected_crc = (uint32_t) fields[fields.size() - 1].getLargeIntValue();

        ASSERT_EQ (qdk_midi::base64_encode (data.data(), (uint32_t) data.size()), expected_text) << "length " << n;
        ASSERT_EQ (qdk_midi::base64_decode (expected_text), data) << "length " << n;
        ASSERT_EQ (qdk_midi::crc32 (data.data(), (int32_t) data.size()), expected_crc) << "length " << n;
    }
}
} // namespace
