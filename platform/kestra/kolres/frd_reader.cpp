// Reader of CalculiX result files in their text form. A file is a sequence
// of blocks, each opened by a line whose first six columns name it:
//   "    1C" / "    1U"  the model header and user header lines
//   "    2C"            the nodes: " -1" lines (node, three coordinates)
//   "    3C"            the elements: " -1" and " -2" lines
//   "    1P"            a parameter line ("    1PSTEP", "    1PMODE", ...)
//   "  100C"            a nodal result block: " -4" (name, component count),
//                       " -5" per component, " -1" per node (and " -2"
//                       continuation lines of more than six values)
//   " 9999"             the end
// and closed by " -3". Numbers stand in fixed columns: node numbers in 5
// (format 0) or 10 (format 1) columns, values in 12.
#include "frd_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

namespace kolres {

namespace {

class Reader {
public:
    Reader(std::istream& in, std::string* message) : in_(in), message_(message) {}

    bool Next(std::string* line) {
        if (!std::getline(in_, *line)) return false;
        ++line_number_;
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
    }
    bool Fail(const std::string& text) {
        if (message_) *message_ = "line " + std::to_string(line_number_) + ": " + text;
        return false;
    }

private:
    std::istream& in_;
    std::string* message_;
    long long line_number_ = 0;
};

std::string field(const std::string& line, std::size_t from, std::size_t count) {
    return from < line.size() ? line.substr(from, count) : std::string();
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// An integer field (blanks around it allowed); false for anything else.
bool integer(const std::string& text, long long* out) {
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}

// A real field; false for anything that is not a finite number.
bool real(const std::string& text, double* out) {
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool starts(const std::string& line, const char* key) { return line.compare(0, std::char_traits<char>::length(key), key) == 0; }

// The node number and the values of a " -1" line (and its continuation
// lines) of `count` values.
bool read_node_line(Reader& r, const std::string& first, int format, std::size_t count, long long* node,
                    std::vector<double>* values) {
    const std::size_t width = format == 0 ? 5 : 10;
    if (!integer(field(first, 3, width), node) || *node < 1 || *node > 2147483647) return r.Fail("bad node number");
    std::string line = first;
    std::size_t at = 3 + width;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && k % 6 == 0) {
            if (!r.Next(&line) || !starts(line, " -2")) return r.Fail("missing continuation line");
            at = 3 + width;
        }
        double v = 0;
        if (!real(field(line, at, 12), &v)) return r.Fail("value " + std::to_string(k + 1) + " is not a number");
        values->push_back(v);
        at += 12;
    }
    if (!blank(field(line, at, std::string::npos))) return r.Fail("more values than components");
    return true;
}

bool read_nodes(Reader& r, const std::string& head, FrdModel* m) {
    long long count = 0, format = 1;
    if (!integer(field(head, 24, 12), &count) || count < 0) return r.Fail("bad node count");
    const std::string f = field(head, 36, std::string::npos);
    if (!blank(f) && (!integer(f, &format) || (format != 0 && format != 1))) return r.Fail("format not read");
    std::set<int> seen(m->nodes.begin(), m->nodes.end());
    std::string line;
    long long read = 0;
    std::vector<double> xyz;
    while (r.Next(&line)) {
        if (starts(line, " -3")) {
            if (read != count) return r.Fail("the node count disagrees with the node lines");
            return true;
        }
        if (!starts(line, " -1")) return r.Fail("not a node line");
        long long node = 0;
        xyz.clear();
        if (!read_node_line(r, line, static_cast<int>(format), 3, &node, &xyz)) return false;
        if (!seen.insert(static_cast<int>(node)).second) return r.Fail("node given twice");
        m->nodes.push_back(static_cast<int>(node));
        ++read;
    }
    return r.Fail("the node block is cut short");
}

bool skip_block(Reader& r) {
    std::string line;
    while (r.Next(&line)) {
        if (starts(line, " -3")) return true;
        if (!starts(line, " -1") && !starts(line, " -2")) return r.Fail("not an element line");
    }
    return r.Fail("the element block is cut short");
}

bool read_results(Reader& r, const std::string& head, const std::set<int>& nodes, FrdBlock* b) {
    long long count = 0, format = 1;
    if (!real(field(head, 12, 12), &b->value)) return r.Fail("the step value is not a number");
    if (!integer(field(head, 24, 12), &count) || count < 0) return r.Fail("bad node count");
    const std::string f = field(head, 73, 2);
    if (!blank(f) && (!integer(f, &format) || (format != 0 && format != 1))) return r.Fail("format not read");
    std::string line;
    if (!r.Next(&line) || !starts(line, " -4")) return r.Fail("no result name line");
    b->name = trimmed(field(line, 5, 8));
    long long components = 0;
    if (b->name.empty() || !integer(field(line, 13, 5), &components) || components < 1 || components > 1000)
        return r.Fail("bad result name line");
    for (long long k = 0; k < components; ++k) {
        if (!r.Next(&line) || !starts(line, " -5")) return r.Fail("missing component line");
        const std::string name = trimmed(field(line, 5, 8));
        if (name != "ALL") b->components.push_back(name);
    }
    if (b->components.empty()) return r.Fail("no value components");
    std::set<int> seen;
    while (r.Next(&line)) {
        if (starts(line, " -3")) {
            if (static_cast<long long>(b->nodes.size()) != count)
                return r.Fail("the node count disagrees with the value lines");
            return true;
        }
        if (!starts(line, " -1")) return r.Fail("not a value line");
        long long node = 0;
        if (!read_node_line(r, line, static_cast<int>(format), b->components.size(), &node, &b->values)) return false;
        if (!nodes.count(static_cast<int>(node))) return r.Fail("a node that the geometry does not hold");
        if (!seen.insert(static_cast<int>(node)).second) return r.Fail("node given twice");
        b->nodes.push_back(static_cast<int>(node));
    }
    return r.Fail("the result block is cut short");
}

}  // namespace

bool ReadFrd(const std::string& path, FrdModel* model, std::string* message) {
    *model = FrdModel();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (message) *message = "cannot open " + path;
        return false;
    }
    Reader r(in, message);
    std::set<int> node_set;
    std::string line;
    int step = 0;
    bool mode = false;
    bool header = false, ended = false;
    try {
        while (!ended && r.Next(&line)) {
            if (starts(line, "    1C") || starts(line, "    1U")) {
                header = true;
            } else if (starts(line, "    2C")) {
                if (!read_nodes(r, line, model)) return false;
                node_set.insert(model->nodes.begin(), model->nodes.end());
            } else if (starts(line, "    3C")) {
                if (!skip_block(r)) return false;
            } else if (starts(line, "    1P")) {
                const std::string key = trimmed(field(line, 6, 4));
                if (key == "STEP") {
                    long long s = 0;
                    if (!integer(field(line, 48, 12), &s) || s < 0 || s > 1000000) return r.Fail("bad step line");
                    step = static_cast<int>(s);
                    mode = false;
                } else if (key == "MODE") {
                    mode = true;
                }
            } else if (starts(line, "  100C")) {
                if (node_set.empty()) return r.Fail("a result block before the nodes");
                FrdBlock b;
                b.step = step;
                b.mode = mode;
                if (!read_results(r, line, node_set, &b)) return false;
                model->blocks.push_back(std::move(b));
            } else if (starts(line, " 9999")) {
                ended = true;
            } else if (!blank(line)) {
                return r.Fail("a line of no known block");
            }
        }
    } catch (const std::exception&) {
        return r.Fail("out of memory");
    }
    if (!header) return r.Fail("not a result file (no header line)");
    if (!ended) return r.Fail("the file is cut short (no end line)");
    return true;
}

}  // namespace kolres
