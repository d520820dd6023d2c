/*
 * Tests the expression parser and evaluator. Constant text goes through EvaluateStringDouble and
 * EvaluateStringInt, and the status of each call is read back from ExpressionError. Parsed and
 * hand-built trees are evaluated with variables the caller supplies, including from several
 * threads sharing one tree. Expressions are read from a tokenizer that may run across line ends.
 * Malformed or random input must fail without hanging, and EscapeText and the brush variable set
 * are checked at the end.
 */
#include "base/text/CExpression.h"
#include "base/text/CTokenizer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kv;

namespace {

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    // The test's own temporary folder (TMPDIR names it while the test runs).
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned to CTokenizer::Open. Binary mode keeps the newlines
    // exactly as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    // A count of zero or less leaves the result empty.
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

TEST(CExpression, EvaluatesConstantText)
{
    struct Case { std::string text; double value; };
    // The cases pin precedence, left grouping and tiny divisors: a zero divisor gives 0, a divisor
    // of 1e-9 gives 1e20 with the quotient's sign, and 1e-7 divides normally. The expected 25 for
    // "12d30m*2" reads 12d30m as 12.5. A flat 1501-term sum and 200 nested parentheses are both
    // accepted.
    const Case cases[] = {
        {"1.5", 1.5},
        {"(1.5", 1.5},            // a missing ')' is accepted
        {"-304.8", -304.8},
        {"+-+3", -3},
        {"2*3+4", 10},
        {"2+3*4", 14},
        {"2*(3+4)", 14},
        {"8-2-1", 5},             // equal precedence groups from the left
        {"10-4+3", 9},
        {"8/2/2", 2},
        {"24/4*2", 12},
        {"6/0", 0},
        {"0/0", 0},
        {"6/1e-9", 1e20},
        {"-6/1e-9", -1e20},
        {"6/-1e-9", -1e20},
        {"1/1e-7", 1e7},          // at 1e-7 the division is done
        {"Bias(0.25, 0.5)", 0.25},
        {"bias(0.25 0.5)", 0.25}, // operands may follow without a comma
        {"Bias(0.5, 0.25)", 0.25},
        {"Bias(0.5,0.25", 0.25},
        {"12d30m*2", 25},
        {"Bias(1 2 3 4 5 6 7 8 9 10)", 1},
        {Repeat("1+", 1500) + "1", 1501},
        {Repeat("(", 200) + "5" + Repeat(")", 200), 5},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(EvaluateStringDouble(c.text.c_str()), c.value) << c.text;
        // Checked for each case because the flag reflects only the latest evaluation. The next
        // test shows it reading 0 again after a failure.
        EXPECT_EQ(ExpressionError(), 0) << c.text;
    }

    ExpressionPtr negative = CExpression::ParseString("-304.8");
    ASSERT_TRUE(negative);
    EXPECT_TRUE(negative->IsConstant());
    // A unary minus applied to a literal ends up as a single constant node, not a unary node.
    EXPECT_EQ(negative->GetKind(), CExpression::kConstantNode);
}

TEST(CExpression, FailuresAndNonConstantTrees)
{
    // Each of these gives 1e20 from the double reader, 2147483647 from the int reader and a null
    // tree, with the flag set to 1. The 401-term variable sum is refused, even though the
    // 1501-term constant sum above succeeds.
    const std::string failing[] = {
        "foo", "", "   ", "ColorList", "Bias 1", "Bias()", "Bias(1,,2)", "(", "1+", "*2", "2*", ")",
        "\"text\"",
        "Bias(1 2 3 4 5 6 7 8 9 10 11)",                  // more operands than a node holds
        Repeat("(", 300) + "5" + Repeat(")", 300),         // nesting too deep
        Repeat("(", 4000),
        Repeat("-", 4000) + "1",
        Repeat("az+", 400) + "az",                         // tree too tall
    };
    for (const std::string& text : failing) {
        EXPECT_EQ(EvaluateStringDouble(text.c_str()), 1e20) << text;
        EXPECT_EQ(ExpressionError(), 1) << text;
        EXPECT_EQ(EvaluateStringInt(text.c_str()), 2147483647) << text;
        EXPECT_EQ(ExpressionError(), 1) << text;
        EXPECT_FALSE(CExpression::ParseString(text.c_str())) << text;
    }

    for (const char* text : {"az", "el*2", "1+az", "Bias(az, 0.5)"}) {
        // Variables parse, but the string readers have no values for them. They return the failure
        // values while the flag stays 0, so a caller must test the value, not only the flag.
        EXPECT_EQ(EvaluateStringDouble(text), 1e20) << text;
        EXPECT_EQ(ExpressionError(), 0) << text;
        EXPECT_EQ(EvaluateStringInt(text), 2147483647) << text;
        EXPECT_EQ(ExpressionError(), 0) << text;
    }
}

TEST(CExpression, IntegerReads)
{
    struct Case { const char* text; int value; };
    // Values are truncated toward zero and clamped to plus or minus 2147483647; the negative bound
    // is not INT_MIN. A result that is not a number reads as the positive bound.
    const Case cases[] = {
        {"3.9", 3}, {"-3.9", -3}, {"7", 7}, {"1e12", 2147483647}, {"2147483647", 2147483647},
        {"2147483646.9", 2147483646}, {"-1e12", -2147483647}, {"-2147483647", -2147483647},
        {"-2147483646.5", -2147483646},
        {"Bias(-1, 0.3)", 2147483647}, // not a number
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluateStringInt(c.text), c.value) << c.text;
}

TEST(CExpression, VariablesComeFromTheCallersContext)
{
    ExpressionPtr tree = CExpression::ParseString("az*2 + el");
    ASSERT_TRUE(tree);
    EXPECT_FALSE(tree->IsConstant());
    const double pi = std::acos(-1.0);
    EXPECT_DOUBLE_EQ(tree->EvaluateAt(0, 1, 1, 0), pi / 2);            // atan2(1, 1) * 2 + 0
    EXPECT_DOUBLE_EQ(tree->EvaluateAt(1, 1, 0, 1), pi / 4);            // 0 + atan2(1, 1)
    EXPECT_DOUBLE_EQ(tree->EvaluateAt(0, 0, -2, 0), -pi);
    EXPECT_DOUBLE_EQ(tree->Evaluate(), 0.0);

    // Several threads evaluate one tree at once, each with its own variables.
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                const double x = std::cos(t + i * 1e-3), y = std::sin(t + i * 1e-3);
                const double expect = 2 * std::atan2(y, x) + std::atan2(0.5, std::sqrt(x * x + y * y));
                if (tree->Evaluate(ExpressionContext{x, y, 0.5, 0}) != expect)
                    ++wrong[t];
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));

    // Trees built by hand evaluate the same way.
    ExpressionPtr made = CExpression::MakeBinary(kTokMinus, CExpression::MakeConstant(8),
                                                 CExpression::MakeUnary(kTokUnaryMinus, CExpression::MakeConstant(3)));
    // 8 - (-3) = 11.
    EXPECT_DOUBLE_EQ(made->Evaluate(), 11);
    ExpressionPtr f = CExpression::MakeFunction(kw::Bias);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(f->AddOperand(CExpression::MakeConstant(0.5)));
    // An eleventh operand is refused, the same limit that makes the parser reject eleven Bias
    // operands.
    EXPECT_FALSE(f->AddOperand(CExpression::MakeConstant(0.5)));
    EXPECT_DOUBLE_EQ(f->Evaluate(), 0.5);
    // A default-constructed node evaluates to 0.
    EXPECT_DOUBLE_EQ(CExpression().Evaluate(), 0.0);
}

TEST(CExpression, ReadsFromTheTokenizerAcrossLines)
{
    // Each read stops at the next keyword and leaves it as the current token. "(4" lacks its ')'
    // and still gives 4, and "1 +" continues two lines down into "2 * 3" for 7.
    const std::string path = WriteFile("expr-read.txt", "Gamma 2*3 Levels (4 Name\nSeed 1 +\n\n  2 * 3\nEnd Value foo End\n");
    CTokenizer t;
    ASSERT_EQ(t.Open(path, false), 0);
    EXPECT_EQ(t.GetToken(), kw::Gamma);
    t.NextToken();
    EXPECT_DOUBLE_EQ(ReadExpressionDouble(t), 6);
    EXPECT_EQ(t.GetToken(), kw::Levels);
    t.NextToken();
    EXPECT_EQ(ReadExpressionInt(t), 4);
    EXPECT_EQ(t.GetToken(), kw::Name);
    t.NextToken();
    EXPECT_EQ(t.GetToken(), kw::Seed);
    t.NextToken();
    EXPECT_EQ(ReadExpressionInt(t), 7); // the sum continues over the line end and a blank line
    EXPECT_EQ(ExpressionError(), 0);
    EXPECT_EQ(t.GetToken(), kw::End);
    t.NextToken();
    // Skips End and Value, so the read starts at foo.
    t.NextToken();
    EXPECT_EQ(ReadExpressionDouble(t), 1e20);
    EXPECT_EQ(ExpressionError(), 1);
    EXPECT_EQ(t.GetToken(), kTokIdentifier); // a failed read leaves the offending token
}

TEST(CExpression, BadFilesFailCleanly)
{
    // Deep parentheses over many lines stop at the nesting limit.
    CTokenizer deep;
    // 200 lines of 1000 '(' each.
    ASSERT_EQ(deep.Open(WriteFile("expr-deep.txt", Repeat(Repeat("(", 1000) + "\n", 200)), false), 0);
    EXPECT_EQ(ReadExpressionDouble(deep), 1e20);
    EXPECT_EQ(ExpressionError(), 1);

    // Random bytes: read expressions until the end, stepping over whatever fails.
    std::mt19937 gen(7);
    for (int round = 0; round < 10; ++round) {
        std::string bytes(20000, '\0');
        for (char& c : bytes) {
            const unsigned r = gen() % 4;
            c = r == 0 ? "()+-*/,.0123456789 "[gen() % 20] : static_cast<char>(gen() & 0xFF);
        }
        // From memory: a file of these bytes is refused as no text (NUL bytes near its start).
        CTokenizer t;
        ASSERT_EQ(t.OpenText(bytes, false), 0);
        int reads = 0;
        while (t.GetToken() != kTokEnd && reads < 100000) {
            ReadExpressionDouble(t);
            if (ExpressionError())
                t.NextToken();
            ++reads;
        }
        EXPECT_EQ(t.GetToken(), kTokEnd);
    }
}

TEST(EscapeText, EscapesQuotesBackslashesAndUnprintableBytes)
{
    // The tab is kept as it is, while newline and other unprintable bytes become uppercase \xNN.
    // Both quote kinds and the backslash are escaped.
    EXPECT_EQ(EscapeText(std::string("a \"b\" 'c' \\d\te\x01\x7F\xFF\n", 18)),
              "a \\\"b\\\" \\'c\\' \\\\d\te\\x01\\x7F\\xFF\\x0A");
    // The explicit length keeps the leading NUL, which becomes \x00.
    EXPECT_EQ(EscapeText(std::string("\0z", 2)), "\\x00z");
    EXPECT_EQ(EscapeText(""), "");
}

TEST(CExpressionBrushVariablesTest, OnlyBrushParsesKnowXYR)
{
    // x, y and r are known only with kBrushVariables. The expected 1 - 1 + 0.48 has r read as 1
    // and x*y as 0.48 for this context.
    const kv::ExpressionPtr e = kv::CExpression::ParseString("1-r+x*y", kv::CExpression::kBrushVariables);
    ASSERT_TRUE(e);
    kv::ExpressionContext at;
    at.x = 0.6;
    at.y = 0.8;
    EXPECT_DOUBLE_EQ(e->Evaluate(at), 1.0 - 1.0 + 0.48);
    EXPECT_FALSE(e->IsConstant());
    // A settings file's number cannot name them.
    EXPECT_FALSE(kv::CExpression::ParseString("1-r"));
    EXPECT_EQ(kv::EvaluateStringDouble("x"), kv::kExpressionFailed);
    EXPECT_EQ(kv::ExpressionError(), 1);
    EXPECT_FALSE(kv::CExpression::ParseString("1-q", kv::CExpression::kBrushVariables));
}
