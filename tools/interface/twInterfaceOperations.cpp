#include "interface/twInterfaceOperations.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace interfacegen {

namespace {

// The text without comments, each comment turned into one blank.
std::string WithoutComments(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string_view::npos)
                break;
            out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos)
                throw std::runtime_error("a comment is not closed");
            i = end + 1;
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Blanks folded to one space, none at either end, none after '(' or '<' nor before ')', ',', '&',
// '*' or '>'.
std::string Folded(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = true;
            continue;
        }
        if (blank && !out.empty() && out.back() != '(' && out.back() != '<' && c != ')' && c != ',' &&
            c != '&' && c != '*' && c != '>')
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

bool IsIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The identifier that ends at `end` (exclusive), with its start.
std::string_view IdentifierBefore(std::string_view text, std::size_t end, std::size_t& start) {
    start = end;
    while (start > 0 && IsIdentifierChar(text[start - 1]))
        --start;
    return text.substr(start, end - start);
}

// The parts of a parameter list between commas outside brackets.
std::vector<std::string> SplitParameters(std::string_view list) {
    std::vector<std::string> parts;
    int depth = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '<' || c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == '>' || c == ')' || c == ']' || c == '}')
            --depth;
        else if (c == ',' && depth == 0) {
            parts.emplace_back(list.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    const std::string last = Folded(list.substr(begin));
    if (!parts.empty() || !last.empty())
        parts.emplace_back(list.substr(begin));
    return parts;
}

twOperation ReadDeclaration(const std::string& declaration) {
    const auto fail = [&](const char* why) {
        return std::runtime_error("cannot read the operation '" + declaration + "': " + why);
    };
    std::string_view text = declaration;
    text.remove_prefix(std::string_view("virtual ").size());
    const std::size_t pure = text.rfind("= 0");
    text = text.substr(0, pure);

    twOperation operation;
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        throw fail("no parameter list");
    std::size_t nameStart = 0;
    std::size_t nameEnd = open;
    while (nameEnd > 0 && text[nameEnd - 1] == ' ')
        --nameEnd;
    operation.name = std::string(IdentifierBefore(text, nameEnd, nameStart));
    if (operation.name.empty())
        throw fail("no name");
    operation.result = Folded(text.substr(0, nameStart));
    if (operation.result.empty())
        throw fail("no result type");
    const std::string after = Folded(text.substr(close + 1));
    if (after == "const")
        operation.isConst = true;
    else if (!after.empty())
        throw fail("only 'const' may follow the parameters");

    for (const std::string& part : SplitParameters(text.substr(open + 1, close - open - 1))) {
        const std::string parameter = Folded(part);
        if (parameter.find('=') != std::string::npos)
            throw fail("a parameter has a default value");
        std::size_t start = 0;
        const std::string_view name = IdentifierBefore(parameter, parameter.size(), start);
        twParameter p{Folded(std::string_view(parameter).substr(0, start)), std::string(name)};
        if (p.name.empty() || p.type.empty() || p.type == "const")
            throw fail("every parameter needs a type and a name");
        operation.parameters.push_back(std::move(p));
    }
    return operation;
}

// "head(a, b)tail" on one line, or with one item a line below the first where it is too long.
std::string Call(const std::string& head, const std::vector<std::string>& items, const std::string& tail) {
    constexpr std::size_t kLineLimit = 110;
    std::string line = head + "(";
    for (std::size_t i = 0; i < items.size(); ++i)
        line += (i ? ", " : "") + items[i];
    line += ")" + tail;
    if (line.size() <= kLineLimit || items.size() < 2)
        return line + "\n";
    const std::string indent(head.size() + 1, ' ');
    std::string text = head + "(";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ",\n" + indent : "") + items[i];
    return text + ")" + tail + "\n";
}

} // namespace

std::vector<twOperation> ReadOperations(std::string_view header, std::string_view className) {
    const std::string text = WithoutComments(header);
    const std::string opening = "class " + std::string(className);
    std::size_t begin = std::string::npos;
    for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
        const std::size_t next = text.find_first_not_of(" \t\r\n", at + opening.size());
        if (next != std::string::npos && (text[next] == '{' || text[next] == ':')) {
            begin = text.find('{', at);
            break;
        }
    }
    if (begin == std::string::npos)
        throw std::runtime_error("no definition of class " + std::string(className));

    // The class body, split at ';' and at the braces of inline bodies.
    std::vector<twOperation> operations;
    int depth = 0;
    std::string statement;
    for (std::size_t i = begin + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            ++depth;
            statement.clear();
            continue;
        }
        if (c == '}') {
            if (depth-- == 0)
                break;
            statement.clear();
            continue;
        }
        if (depth > 0)
            continue;
        if (c == ':' && (i + 1 >= text.size() || text[i + 1] != ':') && (i == 0 || text[i - 1] != ':')) {
            const std::string label = Folded(statement);
            if (label == "public" || label == "protected" || label == "private") {
                statement.clear();
                continue;
            }
        }
        if (c != ';') {
            statement += c;
            continue;
        }
        const std::string declaration = Folded(statement);
        statement.clear();
        if (declaration.rfind("virtual ", 0) != 0 || declaration.rfind("virtual ~", 0) == 0)
            continue;
        if (declaration.size() < 3 || declaration.compare(declaration.size() - 3, 3, "= 0") != 0)
            throw std::runtime_error("the virtual operation '" + declaration + "' is not pure");
        operations.push_back(ReadDeclaration(declaration));
    }
    if (operations.empty())
        throw std::runtime_error("class " + std::string(className) + " declares no operation");
    return operations;
}

std::string WriteOperationsHeader(const std::vector<twOperation>& operations, const twInterfaceNames& names) {
    const std::string member = "&" + std::string(names.className) + "::";
    std::ostringstream out;
    out << "// Generated by tools/interface from " << names.source << "; do not edit.\n"
        << "#pragma once\n\n"
        << "#include \"" << names.listInclude << "\"\n"
        << "#include \"" << names.include << "\"\n\n"
        << "#include <array>\n#include <cstdint>\n\n"
        << "namespace " << names.nameSpace << " {\n\n"
        << "// The operations in the order of the table of virtual operations. A recording names each call\n"
        << "// by its position here, so the list only grows at the end, as the interface does.\n"
        << "using twInterfaceOperations = twOperationList<\n";
    for (std::size_t i = 0; i < operations.size(); ++i)
        out << "    " << member << operations[i].name << (i + 1 < operations.size() ? ",\n" : ">;\n\n");

    out << "inline constexpr std::array<const char*, twInterfaceOperations::kCount> kOperationNames = {\n";
    for (std::size_t i = 0; i < operations.size(); ++i)
        out << "    \"" << operations[i].name << (i + 1 < operations.size() ? "\",\n" : "\"};\n\n");

    out << "template <auto Member>\n"
        << "inline constexpr std::uint16_t kOperationNumber = "
           "detail::NumberOf<Member>(twInterfaceOperations{});\n\n"
        << "// Every operation overridden to hand its arguments, as lvalues, to\n"
        << "// Derived::Relay<&" << names.className
        << "::Operation>(arguments...) const, whose result it returns:\n"
        << "// the base of the decorators and test doubles that treat all operations alike. A derived class\n"
        << "// overrides single operations as usual.\n"
        << "template <class Derived>\n"
        << "class twVornalRelay : public " << names.className << " {\n"
        << "public:\n";
    for (const twOperation& operation : operations) {
        std::vector<std::string> parameters, arguments;
        for (const twParameter& parameter : operation.parameters) {
            parameters.push_back(parameter.type + " " + parameter.name);
            arguments.push_back(parameter.name);
        }
        out << Call("    " + operation.result + " " + operation.name, parameters,
                    std::string(operation.isConst ? " const" : "") + " override {")
            << Call("        return Self().template Relay<" + member + operation.name + ">", arguments, ";")
            << "    }\n";
    }
    out << "\nprotected:\n"
        << "    twVornalRelay() = default;\n\n"
        << "private:\n"
        << "    Derived& Self() { return static_cast<Derived&>(*this); }\n"
        << "    const Derived& Self() const { return static_cast<const Derived&>(*this); }\n"
        << "};\n\n"
        << "} // namespace " << names.nameSpace << "\n";
    return out.str();
}

} // namespace interfacegen
