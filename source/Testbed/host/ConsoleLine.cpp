// Splitting a console line into words: blanks separate, double quotes group.
#include "ConsoleLine.h"

namespace testbed {

Checked<std::vector<std::string>> SplitConsoleLine(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // Trailing blanks end here and add no empty word.
        if (i >= line.size()) break;
        std::string word;
        // A quote groups only where a word starts: `say"a b"` splits into `say"a` and `b"`. An
        // empty pair of quotes gives an empty word.
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos)
                return Refuse("", "a quote opened at column " + std::to_string(i + 1) + " is never closed");
            word.assign(line.substr(i + 1, close - i - 1));
            // No blank is needed after the closing quote: `"a"b` gives two words.
            i = close + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace testbed
