#include "twGrammarEngine.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <unordered_map>

namespace grammar {

// ---- ByteSet ---------------------------------------------------------------------------------

ByteSet ByteSet::Of(std::string_view bytes) {
    ByteSet s;
    for (char c : bytes)
        s.bits_.set(static_cast<unsigned char>(c));
    return s;
}

ByteSet ByteSet::Single(unsigned char byte) {
    ByteSet s;
    s.bits_.set(byte);
    return s;
}

ByteSet ByteSet::Range(unsigned char first, unsigned char last) {
    ByteSet s;
    for (unsigned b = first; b <= last; ++b)
        s.bits_.set(b);
    return s;
}

ByteSet ByteSet::All() {
    return ~ByteSet();
}

ByteSet ByteSet::operator|(const ByteSet& other) const {
    ByteSet s;
    s.bits_ = bits_ | other.bits_;
    return s;
}

ByteSet ByteSet::operator&(const ByteSet& other) const {
    ByteSet s;
    s.bits_ = bits_ & other.bits_;
    return s;
}

ByteSet ByteSet::operator-(const ByteSet& other) const {
    ByteSet s;
    s.bits_ = bits_ & ~other.bits_;
    return s;
}

ByteSet ByteSet::operator~() const {
    ByteSet s;
    s.bits_ = ~bits_;
    return s;
}

// ---- Expressions -----------------------------------------------------------------------------

struct ExprNode {
    enum class Kind { Empty, Bytes, Literal, Seq, Alt, Star, Label };
    Kind kind = Kind::Empty;
    ByteSet set;
    Actions actions;
    std::string text; // literal text or label
    std::vector<Expr> children;
};

namespace {

Expr Make(ExprNode node) {
    return Expr(std::make_shared<const ExprNode>(std::move(node)));
}

} // namespace

Expr::Expr() : node_(std::make_shared<const ExprNode>()) {}

Expr Empty() {
    return Expr();
}

Expr Bytes(const ByteSet& set, Actions actions) {
    if (set.Empty())
        throw GrammarError("Bytes: the byte set is empty");
    ExprNode n;
    n.kind = ExprNode::Kind::Bytes;
    n.set = set;
    n.actions = std::move(actions);
    return Make(std::move(n));
}

Expr Byte(unsigned char byte, Actions actions) {
    return Bytes(ByteSet::Single(byte), std::move(actions));
}

Expr Lit(std::string_view text, Actions atLastByte) {
    if (text.empty())
        throw GrammarError("Lit: empty text");
    ExprNode n;
    n.kind = ExprNode::Kind::Literal;
    n.text = std::string(text);
    n.actions = std::move(atLastByte);
    return Make(std::move(n));
}

Expr Seq(const std::vector<Expr>& parts) {
    ExprNode n;
    n.kind = ExprNode::Kind::Seq;
    n.children = parts;
    return Make(std::move(n));
}

Expr Seq(std::initializer_list<Expr> parts) {
    return Seq(std::vector<Expr>(parts));
}

Expr Alt(const std::vector<Expr>& choices) {
    if (choices.empty())
        throw GrammarError("Alt: no choices");
    ExprNode n;
    n.kind = ExprNode::Kind::Alt;
    n.children = choices;
    return Make(std::move(n));
}

Expr Alt(std::initializer_list<Expr> choices) {
    return Alt(std::vector<Expr>(choices));
}

Expr Star(const Expr& e) {
    ExprNode n;
    n.kind = ExprNode::Kind::Star;
    n.children = {e};
    return Make(std::move(n));
}

Expr Plus(const Expr& e) {
    return Seq({e, Star(e)});
}

Expr Opt(const Expr& e) {
    return Alt({e, Empty()});
}

Expr Repeat(const Expr& e, std::size_t count) {
    return Seq(std::vector<Expr>(count, e));
}

Expr Label(std::string_view name, const Expr& e) {
    ExprNode n;
    n.kind = ExprNode::Kind::Label;
    n.text = std::string(name);
    n.children = {e};
    return Make(std::move(n));
}

// ---- Non-deterministic automaton -------------------------------------------------------------

namespace {

struct NfaEdge {
    ByteSet set;
    int sequence; // index into the action-sequence list
    int target;
};

struct NfaState {
    std::vector<int> epsilon;
    std::vector<NfaEdge> edges;
    std::string name;
};

class Nfa {
public:
    explicit Nfa(const std::vector<std::string>& actions) {
        for (std::size_t i = 0; i < actions.size(); ++i)
            actionIndex_[actions[i]] = static_cast<int>(i);
        sequences_.emplace_back(); // 0: no actions
    }

    std::pair<int, int> Compile(const ExprNode& node, const std::string& context) {
        using K = ExprNode::Kind;
        switch (node.kind) {
        case K::Empty: {
            const int s = NewState(context);
            return {s, s};
        }
        case K::Bytes: {
            const int s = NewState(context);
            const int t = NewState(context);
            states_[s].edges.push_back({node.set, Intern(node.actions), t});
            return {s, t};
        }
        case K::Literal: {
            const int entry = NewState(LiteralName(context, node.text, 0));
            int current = entry;
            for (std::size_t i = 0; i < node.text.size(); ++i) {
                const int next = NewState(LiteralName(context, node.text, i + 1));
                const bool last = i + 1 == node.text.size();
                states_[current].edges.push_back({ByteSet::Single(static_cast<unsigned char>(node.text[i])),
                                                  last ? Intern(node.actions) : 0, next});
                current = next;
            }
            return {entry, current};
        }
        case K::Seq: {
            if (node.children.empty()) {
                const int s = NewState(context);
                return {s, s};
            }
            auto [entry, exit] = Compile(node.children.front().Node(), context);
            for (std::size_t i = 1; i < node.children.size(); ++i) {
                auto [e, x] = Compile(node.children[i].Node(), context);
                states_[exit].epsilon.push_back(e);
                exit = x;
            }
            return {entry, exit};
        }
        case K::Alt: {
            const int s = NewState(context);
            const int t = NewState(context);
            for (const Expr& child : node.children) {
                auto [e, x] = Compile(child.Node(), context);
                states_[s].epsilon.push_back(e);
                states_[x].epsilon.push_back(t);
            }
            return {s, t};
        }
        case K::Star: {
            const int s = NewState(context);
            const int t = NewState(context);
            auto [e, x] = Compile(node.children.front().Node(), context);
            states_[s].epsilon.push_back(e);
            states_[s].epsilon.push_back(t);
            states_[x].epsilon.push_back(e);
            states_[x].epsilon.push_back(t);
            return {s, t};
        }
        case K::Label:
            return Compile(node.children.front().Node(),
                           context.empty() ? node.text : context + " > " + node.text);
        }
        throw GrammarError("unknown expression kind");
    }

    const std::vector<NfaState>& States() const { return states_; }
    const std::vector<std::vector<std::uint8_t>>& Sequences() const { return sequences_; }

    // Sorted set of the states reachable through epsilon moves.
    std::vector<int> Closure(std::vector<int> seeds) const {
        std::vector<bool> seen(states_.size(), false);
        std::vector<int> stack;
        std::vector<int> result;
        for (int s : seeds)
            if (!seen[s]) {
                seen[s] = true;
                stack.push_back(s);
            }
        while (!stack.empty()) {
            const int s = stack.back();
            stack.pop_back();
            result.push_back(s);
            for (int t : states_[s].epsilon)
                if (!seen[t]) {
                    seen[t] = true;
                    stack.push_back(t);
                }
        }
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    int NewState(std::string name) {
        states_.push_back({{}, {}, std::move(name)});
        return static_cast<int>(states_.size() - 1);
    }

    static std::string LiteralName(const std::string& context, const std::string& text,
                                   std::size_t position) {
        std::string name = text.substr(0, position) + "^" + text.substr(position);
        return context.empty() ? name : context + " > " + name;
    }

    int Intern(const Actions& actions) {
        if (actions.empty())
            return 0;
        std::vector<std::uint8_t> sequence;
        for (const std::string& a : actions) {
            const auto it = actionIndex_.find(a);
            if (it == actionIndex_.end())
                throw GrammarError("action '" + a + "' is used but not declared");
            if (it->second > 255)
                throw GrammarError("action '" + a + "' has an index above 255");
            sequence.push_back(static_cast<std::uint8_t>(it->second));
        }
        // Keyed by the bytes as a string: ordered maps over byte vectors trip a false
        // out-of-bounds warning of the optimiser.
        const auto [it, inserted] = sequenceIndex_.try_emplace(std::string(sequence.begin(), sequence.end()),
                                                               static_cast<int>(sequences_.size()));
        if (inserted)
            sequences_.push_back(sequence);
        return it->second;
    }

    std::vector<NfaState> states_;
    std::map<std::string, int> actionIndex_;
    std::vector<std::vector<std::uint8_t>> sequences_;
    std::map<std::string, int> sequenceIndex_;
};

std::string InputName(unsigned b) {
    switch (b) {
    case 0x00:
        return "NUL";
    case 0x09:
        return "TAB";
    case 0x0A:
        return "LF";
    case 0x0D:
        return "CR";
    case 0x20:
        return "blank";
    default:
        break;
    }
    if (b > 0x20 && b < 0x7F)
        return std::string("'") + static_cast<char>(b) + "'";
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(b >> 4) & 15] + digits[b & 15];
}

// Names that differ only in their outermost label are shown once, with the labels joined by '/':
// "STOCKCUBE/STOCKFILE > profile elements > LINE > p^s".
std::string JoinNames(const std::set<std::string>& names) {
    constexpr std::size_t Limit = 240;
    std::map<std::string, std::vector<std::string>> outerByRest;
    std::vector<std::string> order;
    for (const std::string& n : names) {
        const std::size_t split = n.find(" > ");
        const std::string outer = split == std::string::npos ? "" : n.substr(0, split);
        const std::string rest = split == std::string::npos ? n : n.substr(split + 3);
        auto& outers = outerByRest[rest];
        if (outers.empty())
            order.push_back(rest);
        if (!outer.empty())
            outers.push_back(outer);
    }
    std::string joined;
    for (const std::string& rest : order) {
        if (!joined.empty())
            joined += " | ";
        std::string outers;
        for (const std::string& o : outerByRest[rest])
            outers += (outers.empty() ? "" : "/") + o;
        joined += outers.empty() ? rest : outers + " > " + rest;
        if (joined.size() > Limit) {
            joined.resize(Limit);
            joined += "...";
            break;
        }
    }
    return joined;
}

// A deterministic automaton before numbering: -1 is the error state.
struct Dfa {
    std::vector<std::array<int, 256>> next;
    std::vector<std::array<int, 256>> sequence; // NFA sequence index per cell
    std::vector<bool> accepting;
    std::vector<std::set<std::string>> names; // the labels of the states it stands for
    int start = 0;
};

Dfa Determinize(const Nfa& nfa, int entry, int exit) {
    const auto& states = nfa.States();
    Dfa dfa;
    // A subset is identified by its states with byte edges and whether it may end the program.
    std::map<std::pair<std::vector<int>, bool>, int> ids;
    std::vector<std::vector<int>> subsets;
    const auto intern = [&](const std::vector<int>& closure) {
        std::vector<int> important;
        bool accepting = false;
        for (int s : closure) {
            if (!states[s].edges.empty())
                important.push_back(s);
            if (s == exit)
                accepting = true;
        }
        const auto [it, inserted] = ids.try_emplace({important, accepting}, static_cast<int>(subsets.size()));
        if (inserted) {
            subsets.push_back(important);
            dfa.accepting.push_back(accepting);
            std::set<std::string> names;
            for (int s : important)
                names.insert(states[s].name);
            if (accepting)
                names.insert("(end of program)");
            dfa.names.push_back(std::move(names));
        }
        return it->second;
    };
    dfa.start = intern(nfa.Closure({entry}));
    for (std::size_t d = 0; d < subsets.size(); ++d) {
        std::array<std::vector<int>, 256> targets;
        std::array<int, 256> sequence;
        std::array<int, 256> source;
        sequence.fill(-1);
        source.fill(-1);
        for (int s : subsets[d])
            for (const NfaEdge& edge : states[s].edges)
                for (unsigned b = 0; b < 256; ++b) {
                    if (!edge.set.Contains(static_cast<unsigned char>(b)))
                        continue;
                    if (sequence[b] == -1) {
                        sequence[b] = edge.sequence;
                        source[b] = s;
                    } else if (sequence[b] != edge.sequence) {
                        throw GrammarError("two output sequences for byte " + InputName(b) + " in state [" +
                                           JoinNames(dfa.names[d]) + "]: one from [" +
                                           states[source[b]].name + "], another from [" + states[s].name +
                                           "]");
                    }
                    targets[b].push_back(edge.target);
                }
        std::array<int, 256> next;
        std::array<int, 256> cellSequence;
        for (unsigned b = 0; b < 256; ++b) {
            if (targets[b].empty()) {
                next[b] = -1;
                cellSequence[b] = 0;
            } else {
                next[b] = intern(nfa.Closure(targets[b]));
                cellSequence[b] = sequence[b];
            }
        }
        dfa.next.push_back(next);
        dfa.sequence.push_back(cellSequence);
    }
    return dfa;
}

// Moore partition refinement: states with the same acceptance, outputs and successor classes merge.
Dfa Minimize(const Dfa& dfa) {
    const std::size_t n = dfa.next.size();
    std::vector<int> cls(n);
    for (std::size_t s = 0; s < n; ++s)
        cls[s] = dfa.accepting[s] ? 1 : 0;
    std::size_t classCount = 0;
    for (;;) {
        std::map<std::vector<int>, int> signatures;
        std::vector<int> refined(n);
        for (std::size_t s = 0; s < n; ++s) {
            std::vector<int> sig;
            sig.reserve(1 + 512);
            sig.push_back(cls[s]);
            for (unsigned b = 0; b < 256; ++b) {
                const int t = dfa.next[s][b];
                sig.push_back(t < 0 ? -1 : cls[t]);
                sig.push_back(t < 0 ? 0 : dfa.sequence[s][b]);
            }
            refined[s] =
                signatures.try_emplace(std::move(sig), static_cast<int>(signatures.size())).first->second;
        }
        cls = std::move(refined);
        if (signatures.size() == classCount)
            break;
        classCount = signatures.size();
    }
    Dfa result;
    result.next.resize(classCount);
    result.sequence.resize(classCount);
    result.accepting.resize(classCount);
    result.names.resize(classCount);
    std::vector<bool> filled(classCount, false);
    for (std::size_t s = 0; s < n; ++s) {
        const int c = cls[s];
        result.names[c].insert(dfa.names[s].begin(), dfa.names[s].end());
        if (filled[c])
            continue;
        filled[c] = true;
        result.accepting[c] = dfa.accepting[s];
        for (unsigned b = 0; b < 256; ++b) {
            const int t = dfa.next[s][b];
            result.next[c][b] = t < 0 ? -1 : cls[t];
            result.sequence[c][b] = t < 0 ? 0 : dfa.sequence[s][b];
        }
    }
    result.start = cls[dfa.start];
    return result;
}

void ReportDeadStates(const std::vector<bool>& live, const std::function<std::string(std::size_t)>& nameOf) {
    std::string dead;
    std::size_t deadCount = 0;
    for (std::size_t s = 0; s < live.size(); ++s)
        if (!live[s] && ++deadCount <= 5)
            dead += "\n  [" + nameOf(s) + "]";
    if (deadCount > 0)
        throw GrammarError(std::to_string(deadCount) +
                           " dead states: no input leads from them to the end of a program, so errors would "
                           "surface late:" +
                           dead);
}

void PutU16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

struct CompactParts {
    std::vector<ByteSet> classes;                                      // 256 + j
    std::vector<std::array<unsigned, 3>> transitions;                  // state, class, next
    std::vector<std::pair<std::array<unsigned, 2>, unsigned>> outputs; // (state, class), sequence
};

CompactParts SplitIntoClasses(const Automaton& a) {
    CompactParts parts;
    std::map<std::string, unsigned> classIds;
    const auto classOf = [&](const ByteSet& set) -> unsigned {
        if (set.Count() == 1)
            for (unsigned b = 0; b < 256; ++b)
                if (set.Contains(static_cast<unsigned char>(b)))
                    return b;
        const auto [it, inserted] =
            classIds.try_emplace(set.Bits().to_string(), static_cast<unsigned>(256 + parts.classes.size()));
        if (inserted)
            parts.classes.push_back(set);
        return it->second;
    };
    for (std::uint32_t s = 0; s < a.stateCount; ++s) {
        std::map<unsigned, ByteSet> byNext;
        std::map<unsigned, ByteSet> bySequence;
        for (unsigned b = 0; b < 256; ++b) {
            const std::size_t cell = static_cast<std::size_t>(s) * 256 + b;
            if (a.next[cell] != a.errorState)
                byNext[a.next[cell]] = byNext[a.next[cell]] | ByteSet::Single(static_cast<unsigned char>(b));
            if (a.output[cell] != 0)
                bySequence[a.output[cell]] =
                    bySequence[a.output[cell]] | ByteSet::Single(static_cast<unsigned char>(b));
        }
        for (const auto& [next, set] : byNext)
            parts.transitions.push_back({s, classOf(set), next});
        for (const auto& [sequence, set] : bySequence)
            parts.outputs.push_back({{s, classOf(set)}, sequence});
    }
    return parts;
}

} // namespace

// ---- Grammar ---------------------------------------------------------------------------------

void Grammar::DeclareActions(std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        DeclareActions(std::vector<std::string>{std::string(n)});
}

void Grammar::DeclareActions(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        if (std::find(actions_.begin(), actions_.end(), n) != actions_.end())
            throw GrammarError("action '" + n + "' declared twice");
        actions_.push_back(n);
    }
}

Automaton Grammar::Build(const Expr& program) const {
    Nfa nfa(actions_);
    const auto [entry, exit] = nfa.Compile(program.Node(), "");
    const Dfa dfa = Minimize(Determinize(nfa, entry, exit));

    // Number the states in breadth-first order from the start; the error and the reserved state last.
    const std::size_t n = dfa.next.size();
    if (n + 2 > 65536)
        throw GrammarError("the automaton needs " + std::to_string(n + 2) +
                           " states; at most 65536 are possible");
    std::vector<int> number(n, -1);
    std::vector<int> order;
    number[dfa.start] = 0;
    order.push_back(dfa.start);
    for (std::size_t i = 0; i < order.size(); ++i)
        for (unsigned b = 0; b < 256; ++b) {
            const int t = dfa.next[order[i]][b];
            if (t >= 0 && number[t] < 0) {
                number[t] = static_cast<int>(order.size());
                order.push_back(t);
            }
        }

    Automaton a;
    const std::size_t working = order.size();
    a.stateCount = static_cast<std::uint32_t>(working + 2);
    a.startState = 0;
    a.errorState = static_cast<std::uint16_t>(working);
    a.reservedState = static_cast<std::uint16_t>(working + 1);
    a.next.assign(static_cast<std::size_t>(a.stateCount) * 256, a.errorState);
    a.output.assign(static_cast<std::size_t>(a.stateCount) * 256, 0);
    a.sequences.emplace_back();
    std::map<int, std::uint16_t> sequenceIds{{0, 0}};
    const auto& nfaSequences = nfa.Sequences();
    for (std::size_t i = 0; i < working; ++i) {
        const int d = order[i];
        a.stateNames.push_back(JoinNames(dfa.names[d]));
        a.accepting.push_back(dfa.accepting[d]);
        for (unsigned b = 0; b < 256; ++b) {
            const int t = dfa.next[d][b];
            if (t < 0)
                continue;
            const std::size_t cell = i * 256 + b;
            a.next[cell] = static_cast<std::uint16_t>(number[t]);
            const auto [it, inserted] =
                sequenceIds.try_emplace(dfa.sequence[d][b], static_cast<std::uint16_t>(a.sequences.size()));
            if (inserted) {
                if (a.sequences.size() >= 256)
                    throw GrammarError("the automaton needs more than 256 distinct output sequences");
                a.sequences.push_back(nfaSequences[dfa.sequence[d][b]]);
            }
            a.output[cell] = it->second;
        }
    }
    a.stateNames.push_back("error");
    a.stateNames.push_back("reserved");
    a.accepting.push_back(false);
    a.accepting.push_back(false);

    std::vector<bool> used(actions_.size(), false);
    for (const auto& sequence : a.sequences)
        for (std::uint8_t symbol : sequence)
            used[symbol] = true;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (!used[i])
            throw GrammarError("action '" + actions_[i] + "' is declared but never fired");
        a.outputNames.push_back("{" + actions_[i] + "}");
    }

    a.CheckNoDeadStates();
    const CompactParts parts = SplitIntoClasses(a);
    a.transitionCount = parts.transitions.size();
    a.classCount = parts.classes.size();
    a.outputEntryCount = parts.outputs.size();
    return a;
}

// ---- Automaton output ------------------------------------------------------------------------

void Automaton::CheckNoDeadStates() const {
    // Working states are those below the error state; the error and the reserved state are not.
    const std::size_t working = errorState;
    std::vector<std::vector<std::size_t>> reverse(working);
    for (std::size_t s = 0; s < working; ++s)
        for (unsigned b = 0; b < 256; ++b) {
            const std::size_t t = next[s * 256 + b];
            if (t < working)
                reverse[t].push_back(s);
        }
    std::vector<bool> live(working, false);
    std::vector<std::size_t> stack;
    for (std::size_t s = 0; s < working; ++s)
        if (accepting[s]) {
            live[s] = true;
            stack.push_back(s);
        }
    while (!stack.empty()) {
        const std::size_t s = stack.back();
        stack.pop_back();
        for (std::size_t p : reverse[s])
            if (!live[p]) {
                live[p] = true;
                stack.push_back(p);
            }
    }
    ReportDeadStates(live, [this](std::size_t s) { return stateNames[s]; });
}

std::vector<std::uint8_t> Automaton::Compact() const {
    const CompactParts parts = SplitIntoClasses(*this);
    std::vector<std::uint8_t> out;
    PutU32(out, stateCount);
    PutU16(out, startState);
    PutU16(out, reservedState);
    PutU16(out, errorState);
    PutU32(out, static_cast<std::uint32_t>(parts.classes.size()));
    for (const ByteSet& set : parts.classes) {
        PutU32(out, static_cast<std::uint32_t>(set.Count()));
        for (unsigned b = 0; b < 256; ++b)
            if (set.Contains(static_cast<unsigned char>(b)))
                out.push_back(static_cast<std::uint8_t>(b));
    }
    PutU32(out, static_cast<std::uint32_t>(parts.transitions.size()));
    for (const auto& t : parts.transitions) {
        PutU16(out, t[0]);
        PutU16(out, t[1]);
        PutU16(out, t[2]);
    }
    PutU32(out, static_cast<std::uint32_t>(parts.outputs.size()));
    for (const auto& [cell, sequence] : parts.outputs) {
        PutU16(out, cell[0]);
        PutU16(out, cell[1]);
        const auto& symbols = sequences[sequence];
        out.push_back(static_cast<std::uint8_t>(symbols.size()));
        out.insert(out.end(), symbols.begin(), symbols.end());
    }
    PutU32(out, static_cast<std::uint32_t>(outputNames.size()));
    for (const std::string& name : outputNames) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> Automaton::DebugSymbols() const {
    std::vector<std::uint8_t> out;
    for (unsigned b = 0; b < 256; ++b) {
        const std::string name = InputName(b);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    PutU32(out, static_cast<std::uint32_t>(stateNames.size()));
    for (const std::string& name : stateNames) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    return out;
}

std::string Automaton::CppSource(const CppSourceOptions& options) const {
    const std::vector<std::uint8_t> bytes = Compact();
    std::ostringstream s;
    s << "// Generated at build time by the grammar engine. Do not edit.\n";
    if (!options.includeHeader.empty())
        s << "#include \"" << options.includeHeader << "\"\n";
    s << "\n#include <cstddef>\n\n";
    if (!options.nameSpace.empty())
        s << "namespace " << options.nameSpace << " {\n\n";
    s << "namespace {\n\nconst unsigned char grammarTable[" << bytes.size() << "] = {";
    char hex[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0)
            s << "\n   ";
        std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i]);
        s << hex;
    }
    s << "\n};\n\n} // namespace\n\n";
    s << "const unsigned char* " << options.dataFunction << "() { return grammarTable; }\n";
    s << "std::size_t " << options.sizeFunction << "() { return sizeof grammarTable; }\n";
    if (!options.nameSpace.empty())
        s << "\n} // namespace " << options.nameSpace << "\n";
    return s.str();
}

void Automaton::PrintSummary(std::ostream& out, std::string_view title) const {
    out << title << ": " << stateCount << " states (start " << startState << ", error " << errorState
        << ", reserved " << reservedState << "), " << transitionCount << " transitions, " << classCount
        << " byte classes, " << outputEntryCount << " output entries, " << sequences.size()
        << " output sequences (the empty one included), " << outputNames.size() << " output names, "
        << Compact().size() << " bytes\n";
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw GrammarError("cannot write " + path);
}

void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::trunc);
    file << text;
    if (!file)
        throw GrammarError("cannot write " + path);
}

} // namespace grammar
