/*
 * Tests the reader and writer of interface operations. Read wraps a class body in a small header
 * declaring class Face in namespace N, and Signature flattens each read operation into one string,
 * so each expectation is a single string comparison. The tests cover the accepted declaration
 * forms, the order kept and what is skipped, the declarations refused with std::runtime_error, and
 * the generated header text.
 */
#include "interface/twInterfaceOperations.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace interfacegen;

namespace {

std::vector<twOperation> Read(const std::string& body) {
    return ReadOperations("#pragma once\nnamespace N {\nclass Face {\npublic:\n" + body + "\n};\n}\n",
                          "Face");
}

// The parameters are joined as type#name separated by '|', so the split between type and name
// stays visible: "const X& x, Y& y" becomes "const X&#x|Y&#y".
std::string Signature(const twOperation& o) {
    std::string text = o.result + " " + o.name + "(";
    for (std::size_t i = 0; i < o.parameters.size(); ++i)
        text += (i ? "|" : "") + o.parameters[i].type + "#" + o.parameters[i].name;
    return text + ")" + (o.isConst ? " const" : "");
}

} // namespace

TEST(InterfaceReader, ReadsEachKindOfDeclaration) {
    struct Case {
        const char* declaration;
        const char* signature;
    };
    const Case cases[] = {
        {"virtual int A() = 0;", "int A()"},
        {"virtual void B(const std::vector<float>& v, int n) const = 0;",
         "void B(const std::vector<float>&#v|int#n) const"},
        // Result on its own line, templates within templates, comments in between.
        {"virtual misc::Ptr<a::Mesh<float>>\n    C(const X& x, // the x\n      Y& y) const = 0;",
         "misc::Ptr<a::Mesh<float>> C(const X&#x|Y&#y) const"},
        {"virtual const Box<float>* D() const = 0;", "const Box<float>* D() const"},
        {"virtual std::map<int, float> E(std::map<int, float> m) = 0;",
         "std::map<int, float> E(std::map<int, float>#m)"},
        {"virtual void F(const int& mode, float& out) = 0;", "void F(const int&#mode|float&#out)"},
    };
    for (const Case& c : cases) {
        const auto operations = Read(c.declaration);
        // ASSERT rather than EXPECT, so that operations[0] is never read when the count is wrong.
        ASSERT_EQ(operations.size(), 1u) << c.declaration;
        EXPECT_EQ(Signature(operations[0]), c.signature);
    }
}

TEST(InterfaceReader, KeepsTheOrderAndSkipsWhatIsNoOperation) {
    // Only First and Second are virtual and pure. The commented-out declarations are removed
    // before parsing, the destructor's "virtual ~" is skipped, and the inline braces of Helper are
    // passed over by depth counting.
    const auto operations = Read("Face(const Face&) = delete;\n"
                                 "Face& operator=(const Face&) = delete;\n"
                                 "// virtual int Commented() = 0;\n"
                                 "virtual int First() = 0;\n"
                                 "/* virtual int Block() = 0; */\n"
                                 "virtual void Second(int a) = 0;\n"
                                 "protected:\n"
                                 "Face() = default;\n"
                                 "virtual ~Face();\n"
                                 "void Helper() { if (x) { y(); } }\n");
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0].name, "First");
    EXPECT_EQ(operations[1].name, "Second");
}

TEST(InterfaceReader, RefusesWhatItCannotRepeatFaithfully) {
    // The refusals, in order: not pure; the parameter "int" leaves an empty type once it is taken
    // as the name; a default value; text after the parameters other than const; and an empty body,
    // which declares no operation.
    const char* refused[] = {
        "virtual int NotPure();",
        "virtual int Unnamed(int) = 0;",
        "virtual int Defaulted(int a = 1) = 0;",
        "virtual int Qualified() noexcept = 0;",
        "",
    };
    for (const char* body : refused)
        EXPECT_THROW(Read(body), std::runtime_error) << body;
    // The header has no definition of class Face, so no class body is found.
    EXPECT_THROW(ReadOperations("class Other { virtual int A() = 0; };", "Face"), std::runtime_error);
}

TEST(InterfaceReader, WritesTheListTheNamesAndTheRelay) {
    const auto operations = Read("virtual int A() const = 0;\nvirtual void B(const X& x, int& n) = 0;");
    const std::string text =
        WriteOperationsHeader(operations, {"in.h", "face/Face.h", "face/List.h", "N", "Face"});
    for (const char* expected :
         {"#include \"face/Face.h\"", "namespace N {", "&Face::A,\n    &Face::B>;", "\"A\",\n    \"B\"};",
          "int A() const override {\n        return Self().template Relay<&Face::A>();",
          "void B(const X& x, int& n) override {\n"
          "        return Self().template Relay<&Face::B>(x, n);"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}
