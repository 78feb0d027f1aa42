// The solver-results converter: a CalculiX result file into a universal file
// of dataset-58 records.
//
// Each displacement (DISP), velocity (VELO), acceleration (ACC) and force
// (FORC) result of a step gives one record per node and component over the
// step's blocks: a time history, or, when the step also holds the imaginary
// parts (DISPI, ...), a frequency response of real and imaginary parts. Mode
// shapes and other results are not converted. The first identification line
// names the curve: "N<node>_<result>_<component>", and "_S<step>" behind
// it when the file holds results of several steps. The file declares SI
// units (the solver itself has none).
#include "kestra/kolres.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>

#include "frd_reader.h"
#include "wrena/wrena.h"

namespace Velk::Kolbar {

namespace {

// The results that are converted, and the dataset-58 data type of each.
struct ResultKind {
    const char* name;
    int data_type;
};
constexpr ResultKind kKinds[] = {{"DISP", 8}, {"VELO", 11}, {"ACC", 12}, {"FORC", 9}};

const ResultKind* kind_of(const std::string& name) {
    for (const ResultKind& k : kKinds)
        if (name == k.name) return &k;
    return nullptr;
}

// The blocks of one result of one step: real parts, and imaginary parts
// when the step holds them.
struct Series {
    const ResultKind* kind = nullptr;
    std::vector<const kolres::FrdBlock*> real, imaginary;
};

std::string without_blanks(std::string s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

}  // namespace

struct KolresAPI::State {
    kolres::FrdModel model;
    std::string source;
    std::string message;
    std::string dir;
    std::string file;
    bool initialised = false;

    void Remove() {
        if (!file.empty()) std::remove(file.c_str());
        if (!dir.empty()) ::rmdir(dir.c_str());
        file.clear();
        dir.clear();
    }

    bool Fail(const std::string& text) {
        message = text;
        return false;
    }

    bool Convert();
};

bool KolresAPI::State::Convert() {
    // The series by (step, result), in file order.
    std::map<std::pair<int, std::string>, Series> series;
    std::vector<std::pair<int, std::string>> order;
    for (const kolres::FrdBlock& b : model.blocks) {
        if (b.mode) continue;
        std::string name = b.name;
        bool imaginary = false;
        const ResultKind* kind = kind_of(name);
        if (!kind && name.size() > 1 && name.back() == 'I') {
            kind = kind_of(name.substr(0, name.size() - 1));
            imaginary = kind != nullptr;
        }
        if (!kind) continue;
        const auto key = std::make_pair(b.step, std::string(kind->name));
        auto [it, added] = series.try_emplace(key);
        if (added) order.push_back(key);
        it->second.kind = kind;
        (imaginary ? it->second.imaginary : it->second.real).push_back(&b);
    }
    if (order.empty()) return Fail("no displacement, velocity, acceleration or force results");
    std::set<int> steps;
    for (const auto& key : order) steps.insert(key.first);

    // Every block of a series holds the same nodes and components; the
    // imaginary parts, when there are any, pair with the real parts.
    for (const auto& key : order) {
        const Series& s = series[key];
        if (s.real.empty()) return Fail("imaginary parts without real parts");
        const kolres::FrdBlock& first = *s.real.front();
        auto same = [&](const kolres::FrdBlock* b) {
            return b->nodes == first.nodes && b->components.size() == first.components.size();
        };
        for (const auto* b : s.real)
            if (!same(b)) return Fail("the blocks of " + key.second + " hold different nodes");
        if (!s.imaginary.empty()) {
            if (s.imaginary.size() != s.real.size()) return Fail("real and imaginary parts do not pair");
            for (std::size_t i = 0; i < s.real.size(); ++i)
                if (!same(s.imaginary[i]) || s.imaginary[i]->value != s.real[i]->value)
                    return Fail("real and imaginary parts do not pair");
        }
    }

    char tmpl[] = "/tmp/kolres-XXXXXX";
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kolres-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    char* made = ::mkdtemp(buffer.data());
    if (!made) made = ::mkdtemp(tmpl);
    if (!made) return Fail("no temporary directory");
    dir = made;
    file = dir + "/results.unv";

    Velk::CaeFem::UnvWriter writer(file.c_str());
    if (!writer.IsOpen()) return Fail("cannot write " + file);
    {
        std::unique_ptr<Velk::CaeFem::IUnvModel> unv(
            Velk::CaeFem::UnvModelFactory::Get(Velk::CaeFem::UnvModelFactory::Default, writer));
        if (!unv) return Fail("cannot write " + file);
        Velk::CaeFem::DS151Header* h = unv->HeaderDataset();
        const auto slash = source.find_last_of('/');
        h->modelFileName = slash == std::string::npos ? source : source.substr(slash + 1);
        h->modelFileDescription = "CalculiX results";
        h->programWhichCreatedDatabase = "Moravel KOLBAR results converter";
        h->programWhichCreatedUniversalFile = "Moravel KOLBAR results converter";
        h->Write();
        Velk::CaeFem::DS164Units* u = unv->UnitsDataset();
        u->unitsCode = 1;
        u->unitsDescription = "SI";
        u->Write();

        int id = 0;
        for (const auto& key : order) {
            const Series& s = series[key];
            const kolres::FrdBlock& first = *s.real.front();
            const bool complex = !s.imaginary.empty();
            const std::size_t nc = first.components.size();
            for (std::size_t n = 0; n < first.nodes.size(); ++n) {
                for (std::size_t c = 0; c < nc; ++c) {
                    Velk::CaeFem::DS58Record* r = unv->NewDS58Record();
                    if (!r) return Fail("cannot write " + file);
                    std::string name = "N" + std::to_string(first.nodes[n]) + "_" + s.kind->name + "_" +
                                       first.components[c];
                    if (steps.size() > 1) name += "_S" + std::to_string(key.first);
                    r->idLines = {without_blanks(name), "NONE", "NONE", "NONE", "NONE"};
                    r->dofIdentification.functionType = complex ? 4 : 1;
                    r->dofIdentification.functionIdentificationNumber = ++id;
                    r->dofIdentification.responseNode = first.nodes[n];
                    r->dofIdentification.responseDirection = nc <= 6 ? static_cast<int>(c) + 1 : 0;
                    r->dataForm.ordinateDataType = complex ? 6 : 4;
                    r->dataForm.numberOfPoints = static_cast<int>(s.real.size());
                    r->dataForm.abscissaSpacing = 0;
                    r->dataForm.abscissaMinimum = s.real.front()->value;
                    r->abscissa.dataType = complex ? 18 : 17;
                    r->ordinateNumerator.dataType = s.kind->data_type;
                    r->values.reserve(s.real.size() * (complex ? 3 : 2));
                    for (std::size_t i = 0; i < s.real.size(); ++i) {
                        r->values.push_back(s.real[i]->value);
                        r->values.push_back(s.real[i]->values[n * nc + c]);
                        if (complex) r->values.push_back(s.imaginary[i]->values[n * nc + c]);
                    }
                    r->Write();
                }
            }
        }
    }
    if (writer.Status() != 0) return Fail("cannot write " + file);
    return true;
}

KolresAPI::KolresAPI() : state_(std::make_unique<State>()) {}

KolresAPI::~KolresAPI() { state_->Remove(); }

bool KolresAPI::Init(const char* result_file, const char*, int, int, int* node_count, int* block_count) {
    if (node_count) *node_count = 0;
    if (block_count) *block_count = 0;
    state_->Remove();
    state_->initialised = false;
    if (!result_file || !*result_file) return state_->Fail("no result file");
    state_->source = result_file;
    if (!kolres::ReadFrd(result_file, &state_->model, &state_->message)) return false;
    if (node_count) *node_count = static_cast<int>(state_->model.nodes.size());
    if (block_count) *block_count = static_cast<int>(state_->model.blocks.size());
    state_->initialised = true;
    return true;
}

bool KolresAPI::RequestKol2Unv(const char* request) {
    const std::string r = request ? request : "";
    if (r == "UNV58KZ_DELETE") {
        state_->Remove();
        return true;
    }
    if (r != "UNV58KZ" || !state_->initialised) return state_->Fail("nothing to convert");
    state_->Remove();
    bool ok = false;
    try {
        ok = state_->Convert();
    } catch (const std::exception& e) {
        ok = state_->Fail(e.what());
    }
    if (!ok) state_->Remove();
    return ok;
}

bool KolresAPI::GetKolEnv(const char* key, Velk::UString& value) const {
    value = Velk::UString();
    if (!key || std::string(key) != "UNV58KZ" || state_->file.empty()) return false;
    value = Velk::UString(state_->file);
    return true;
}

const std::string& KolresAPI::Message() const { return state_->message; }

}  // namespace Velk::Kolbar
