// The words of testbed commands: vectors, switches and car names.
#include "CommandWords.h"

#include "../host/WorldLimits.h"

namespace testbed {

// Only a lower bound: words after the third number are left for the caller to judge. The first
// word that is not a number ends the parse with its own refusal.
Checked<Vector> ParseVector(const Words& w, size_t at) {
    if (w.size() < at + 3) return LineRefusal("expected three numbers X Y Z");
    Vector v;
    float* parts[] = {&v.X, &v.Y, &v.Z};
    for (size_t i = 0; i < 3; ++i) {
        auto number = ParseFloat(w[at + i]);
        if (!number) return number.refusal();
        *parts[i] = *number;
    }
    return v;
}

Checked<Vector> ParsePosition(const Words& w, size_t at) {
    auto v = ParseVector(w, at);
    if (!v) return v;
    // The check gets an empty subject and only its reason is kept, so the refusal has the same
    // bare form as every other refused line.
    if (MaybeRefused outside = CheckPosition(*v, {})) return LineRefusal(outside->why);
    return v;
}

Checked<Vector> ParseVelocity(const Words& w, size_t at) {
    auto v = ParseVector(w, at);
    if (!v) return v;
    if (MaybeRefused fast = CheckVelocity(*v, {})) return LineRefusal(fast->why);
    return v;
}

std::optional<bool> ParseSwitch(const std::string& word, const char* on, const char* off) {
    if (word == on) return true;
    if (word == off) return false;
    return std::nullopt;
}

// A leading number or keyword means the name was left out: the local car's name comes back and
// `args` stays whole. Otherwise the first word is erased, so the rest starts at index 0 either
// way.
std::string TakeCarName(Words& args, std::initializer_list<const char*> keywords) {
    if (args.empty() || ParseFloat(args.front())) return World::kLocalCarName;
    for (const char* k : keywords)
        if (args.front() == k) return World::kLocalCarName;
    std::string name = args.front();
    args.erase(args.begin());
    return name;
}

}  // namespace testbed
