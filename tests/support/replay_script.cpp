/*
 * Turns replay scripts and frame traces into text and back, and live device state into the input
 * record that scripts hold. Script text goes through ParseReplayScript into a ReplayScript with
 * its changes in tick order, the order InputAt relies on to find what is held at a tick. A
 * recording goes the other way, from InputFromDevices through NoteInput to FormatReplayScript.
 * Both directions share the name tables, so the names written are the names read. Traces hold an
 * entry per tick in memory, while their text leaves out the unchanged frames in between.
 */
#include "support/replay_script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gamedata/save_files.h"
#include "input/input_devices.h"
#include "platform/input.h"

namespace test_support {

namespace {

// One row ties a token to its key number. ParseToken goes from name to key and FormatReplayInput
// from key to name, so a key added to the table works in both directions at once.
struct KeyName {
    const char* name;
    u8 key;
};

// The keys the game reads, in the order a formatted line lists them.
constexpr KeyName KEY_NAMES[] = {
    {"Up", platform::DIK_UP},       {"Down", platform::DIK_DOWN},     {"Left", platform::DIK_LEFT},
    {"Right", platform::DIK_RIGHT}, {"Return", platform::DIK_RETURN}, {"Space", platform::DIK_SPACE},
    {"Back", platform::DIK_BACK},   {"X", platform::DIK_X},           {"A", platform::DIK_A},
    {"S", platform::DIK_S},         {"L", platform::DIK_L},           {"O", platform::DIK_O},
    {"C", platform::DIK_C},         {"Tab", platform::DIK_TAB},       {"CapsLock", platform::DIK_CAPITAL},
    {"F1", platform::DIK_F1},       {"F2", platform::DIK_F2},         {"F3", platform::DIK_F3},
    {"F10", platform::DIK_F10},     {"F11", platform::DIK_F11},       {"F12", platform::DIK_F12},
};

// A diagonal has no row of its own: it is written as two tokens, such as "HatUp HatRight", and
// ParseToken ORs their bits together again.
struct HatName {
    const char* name;
    u8 bit;
};
constexpr HatName HAT_NAMES[] = {
    {"HatUp", platform::HAT_UP},
    {"HatRight", platform::HAT_RIGHT},
    {"HatDown", platform::HAT_DOWN},
    {"HatLeft", platform::HAT_LEFT},
};

// Compares without regard to case. The lengths are checked first, so the loop's index stays inside
// both strings, and the casts to unsigned char are needed because std::tolower is undefined for
// negative char values.
bool SameWord(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A whole decimal number that fits 32 bits.
bool ParseNumber(const std::string& text, u32* value) {
    // Ten digits are enough for the largest u32, 4294967295, and keep the sum below far from
    // overflowing 64 bits. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return false;
    u64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<u64>(c - '0');
    }
    // Ten digits can still be too large: 4294967296 passes the length check and is turned away
    // here. On every failure *value keeps what it had.
    if (v > 0xFFFFFFFFull) return false;
    *value = static_cast<u32>(v);
    return true;
}

// Takes the sign off and leaves the digits to ParseNumber, so "-7" gives -7 while "+7", "-" and
// "--7" fail. The limit of 10 on the magnitude also makes the narrowing to i8 lossless.
bool ParseStick(const std::string& text, i8* value) {
    bool negative = !text.empty() && text[0] == '-';
    u32 magnitude = 0;
    if (!ParseNumber(negative ? text.substr(1) : text, &magnitude) || magnitude > 10) return false;
    *value = static_cast<i8>(negative ? -static_cast<i32>(magnitude) : static_cast<i32>(magnitude));
    return true;
}

// Adds one token of a tick line to input; false for a word that is none.
bool ParseToken(const std::string& token, bool pad, ReplayInput* input, std::string* error) {
    // The key names have to be tried before the controller forms: "Back" begins with B and would
    // otherwise be taken for a malformed button. A bare "X" is the key, while "X=5" matches no key
    // name and goes on to the stick.
    for (const KeyName& k : KEY_NAMES) {
        if (SameWord(token, k.name)) {
            input->keys.set(k.key);
            return true;
        }
    }
    if (SameWord(token, "Escape")) {
        input->escape = true;
        return true;
    }
    if (SameWord(token, "Close")) {
        input->close = true;
        return true;
    }
    // From here on padToken says that the word has the shape of a controller input and ok that its
    // value is valid. Keeping them apart lets "B40" be reported as a bad controller input and
    // "Foo" as an unknown word.
    bool padToken = false;
    bool ok = false;
    for (const HatName& h : HAT_NAMES) {
        if (SameWord(token, h.name)) {
            input->hat |= h.bit;
            padToken = ok = true;
        }
    }
    if (!padToken && token.size() >= 2 && (token[0] == 'B' || token[0] == 'b')) {
        u32 button = 0;
        padToken = true;
        ok = ParseNumber(token.substr(1), &button) && button >= 1 && button <= platform::JOYSTICK_BUTTONS;
        // Button names count from 1 and bits from 0, so B1 sets bit 0 and B32 would set bit 31.
        // The range check before this keeps the shift from going below zero.
        if (ok) input->buttons |= 1u << (button - 1);
    }
    if (!padToken && token.size() >= 3 && token[1] == '=' &&
        (token[0] == 'X' || token[0] == 'x' || token[0] == 'Y' || token[0] == 'y')) {
        padToken = true;
        ok = ParseStick(token.substr(2),
                        (token[0] == 'X' || token[0] == 'x') ? &input->stickX : &input->stickY);
    }
    if (!padToken) {
        *error = "unknown input \"" + token + "\"";
        return false;
    }
    if (!ok) {
        *error = "bad controller input \"" + token + "\"";
        return false;
    }
    // The pad check comes last, so a misspelt token is reported as such even without a pad line.
    // By now input may already hold the token, so a caller must not use it after a false result.
    if (!pad) {
        *error = "\"" + token + "\" needs a pad line first";
        return false;
    }
    return true;
}

// Splits at any run of white space. A carriage return counts as such, so text with CRLF line ends
// gives no stray last word.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// The zero padding gives the fixed width of 16 digits that ParseTrace insists on. The cast makes
// the argument match %llx whatever type u64 is.
std::string Hex16(u64 v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Lets callers treat a null list as an empty one. The empty list is static so that the reference
// stays valid; otherwise the reference points into the shared list and lasts only as long as some
// FrameWords holds that list.
const std::vector<std::string>& WordsOf(const FrameWords& words) {
    static const std::vector<std::string> none;
    return words ? *words : none;
}

// A drawn text as one token of a trace line: quoted, with what would end
// the token or the line escaped.
std::string Quoted(const std::string& word) {
    // Blanks need no escape inside the quotes, and bytes from 0x80 up pass through, so UTF-8 text
    // stays readable in a trace.
    std::string out = "\"";
    for (char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            // Two digits are written even for small values, because ParseWords reads exactly two:
            // byte 1 followed by the character 2 becomes \x012 and comes back as those same two
            // characters.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string WordsLine(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + Quoted(w);
    return out;
}

// std::isspace is undefined for negative char values, which UTF-8 bytes can be where char is
// signed, hence the cast.
bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// What follows a trace line's hash: nothing (given false) or a words
// section; false when it is neither.
bool ParseWords(const std::string& rest, bool* given, std::vector<std::string>* words) {
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < rest.size() && IsBlank(rest[i]))
            ++i;
    };
    skipBlanks();
    *given = false;
    words->clear();
    // An empty rest is valid and leaves *given false, which tells ParseTrace to carry on with the
    // words of the frame before. That differs from "words" with nothing after it, which sets
    // *given with an empty list.
    if (i == rest.size()) return true;
    if (rest.compare(i, 5, "words") != 0) return false;
    i += 5;
    // The keyword has to end here, so that "wordsmith" or words"A" is not taken for a section.
    if (i < rest.size() && !IsBlank(rest[i])) return false;
    *given = true;
    // Each round reads one quoted word. The section is complete only when the text ends between
    // words; text that ends inside the quotes or just after a backslash fails.
    for (;;) {
        skipBlanks();
        if (i == rest.size()) return true;
        if (rest[i++] != '"') return false;
        std::string word;
        for (;;) {
            if (i == rest.size()) return false;
            char c = rest[i++];
            if (c == '"') break;
            if (c != '\\') {
                word += c;
                continue;
            }
            if (i == rest.size()) return false;
            c = rest[i++];
            if (c == '"' || c == '\\') {
                word += c;
            } else if (c == 'n') {
                word += '\n';
            } else if (c == 'x' && i + 1 < rest.size() &&
                       std::isxdigit(static_cast<unsigned char>(rest[i])) &&
                       std::isxdigit(static_cast<unsigned char>(rest[i + 1]))) {
                // The condition above has made sure of two hex digits at i, so "1b" becomes the
                // byte 27 and i then steps over both digits.
                word += static_cast<char>(std::strtoul(rest.substr(i, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                return false;
            }
        }
        // Words must be set apart by a blank, as WordsLine writes them: "A""B" is refused.
        if (i < rest.size() && !IsBlank(rest[i])) return false;
        words->push_back(std::move(word));
    }
}

// Gives a pointer into trace, valid only while the vector is unchanged, or null when the trace has
// no entry for the tick.
const FrameHash* FrameAt(const std::vector<FrameHash>& trace, u32 tick) {
    for (const FrameHash& f : trace)
        if (f.tick == tick) return &f;
    return nullptr;
}

// The words only one of two frames draws, as lines of a message; when both
// draw the same words in another order, both lists.
std::string WordsApart(const FrameWords& recorded, const FrameWords& now) {
    // Starts with all recorded words and strikes out one for each equal word drawn now, so repeats
    // are counted. Recorded A A B against now A C leaves A B as only recorded and C as only drawn
    // now.
    std::vector<std::string> onlyRecorded = WordsOf(recorded), onlyNow;
    for (const std::string& w : WordsOf(now)) {
        auto at = std::find(onlyRecorded.begin(), onlyRecorded.end(), w);
        if (at == onlyRecorded.end())
            onlyNow.push_back(w);
        else
            onlyRecorded.erase(at);
    }
    if (onlyRecorded.empty() && onlyNow.empty())
        return "\n    the same words in another order:\n      recorded " + WordsLine(WordsOf(recorded)) +
               "\n      now      " + WordsLine(WordsOf(now));
    std::string out;
    if (!onlyRecorded.empty()) out += "\n    recorded, not drawn now: " + WordsLine(onlyRecorded);
    if (!onlyNow.empty()) out += "\n    drawn now, not recorded: " + WordsLine(onlyNow);
    return out;
}

std::string DrawnText(const FrameWords& words) {
    return WordsOf(words).empty() ? std::string("no words") : "the words " + WordsLine(WordsOf(words));
}

} // namespace

// The pointer comparison comes first because frames often share one list, as ParseTrace makes them
// do, and then no text has to be compared.
bool SameWords(const FrameWords& a, const FrameWords& b) {
    return a == b || WordsOf(a) == WordsOf(b);
}

// An end of 0 means none was given, so the last change decides; a script with neither ends at tick
// 0.
u32 ReplayScript::EndTick() const {
    if (end) return end;
    return changes.empty() ? 0 : changes.back().tick;
}

// Walks the changes up to tick and keeps the last one, which is right only while they are in tick
// order. With Right at 451 and an empty change at 491, ticks 451 to 490 give Right and tick 491
// gives nothing.
ReplayInput ReplayScript::InputAt(u32 tick) const {
    ReplayInput held;
    for (const ReplayChange& c : changes) {
        if (c.tick > tick) break;
        held = c.input;
        // Escape and close belong to the change's own tick, so on later ticks they are dropped
        // while the held keys stay.
        if (c.tick != tick) held.escape = held.close = false;
    }
    return held;
}

// SameHeld leaves out escape and close, so the tick after an Escape adds no line of its own when
// the held keys are unchanged; InputAt already ends the Escape there. The caller has to pass
// rising ticks, since the change is appended without a check.
void ReplayScript::NoteInput(u32 tick, const ReplayInput& input) {
    const ReplayInput before = changes.empty() ? ReplayInput{} : changes.back().input;
    if (input.SameHeld(before) && !input.escape && !input.close) return;
    changes.push_back({tick, input});
}

// Reads line by line and stops at the first bad one, leaving in *script what was read up to there.
// Order matters in two places: a pad line must come before the tick lines that use the controller,
// and "+n" counts from the tick line before it.
bool ParseReplayScript(const std::string& text, ReplayScript* script, std::string* error) {
    *script = ReplayScript{};
    std::istringstream in(text);
    std::string raw;
    u32 lineNumber = 0;
    u32 previousTick = 0;
    auto fail = [&](const std::string& message) {
        *error = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNumber;
        // A '#' starts a comment anywhere in a line, so no name in a script can contain one.
        // Without a '#', find gives npos and substr keeps the whole line.
        std::string line = raw.substr(0, raw.find('#'));
        std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        const std::string& head = words[0];
        // The rest of the line after the first word, trimmed (names with spaces).
        std::string rest;
        {
            // The word list has lost the spacing, so names are cut from the line itself: "pad Test
            // Pad" keeps both inner blanks. The first match of head is the word itself, as only
            // white space precedes it.
            size_t at = line.find(head) + head.size();
            size_t b = line.find_first_not_of(" \t\r", at);
            size_t e = line.find_last_not_of(" \t\r");
            if (b != std::string::npos && e != std::string::npos && e >= b) rest = line.substr(b, e - b + 1);
        }
        if (head == "seed" || head == "time" || head == "end") {
            u32 value = 0;
            if (words.size() != 2 || !ParseNumber(words[1], &value)) return fail(head + " needs one number");
            if (head == "seed") script->seed = value;
            if (head == "time") {
                script->time = value;
                script->timeGiven = true;
            }
            if (head == "end") {
                // Zero is refused because ReplayScript uses an end of 0 for "not given".
                if (value == 0) return fail("end counts ticks from 1");
                script->end = value;
            }
        } else if (head == "data" || head == "system" || head == "pad") {
            if (rest.empty()) return fail(head + " needs a name");
            if (head == "data") script->data = rest;
            if (head == "system") script->system = rest;
            if (head == "pad") {
                script->pad = true;
                script->padName = rest;
            }
        } else if (head == "save") {
            u32 slot = 0;
            std::string file;
            if (words.size() >= 2) {
                // The slot number opens rest, so the file name is what follows it, inner blanks
                // included: "save 0 my walk.vls" gives slot 0 and "my walk.vls".
                size_t at = rest.find(words[1]) + words[1].size();
                size_t b = rest.find_first_not_of(" \t", at);
                if (b != std::string::npos) file = rest.substr(b);
            }
            if (words.size() < 3 || !ParseNumber(words[1], &slot) || slot >= SAVE_FILE_LIMIT || file.empty())
                return fail("save needs a slot below " + std::to_string(SAVE_FILE_LIMIT) + " and a file");
            script->saves.push_back({slot, file});
        } else if (head == "expect") {
            if (words.size() < 2) return fail("expect needs what the run ends on");
            ReplayEnd& e = script->expect;
            // Keys and values are read in pairs, except "ended", which stands alone. Each flag
            // needs its own key, as in "flag 20 flag 21", and flags gather in a list, while a
            // repeated scene or map replaces the earlier one.
            for (size_t i = 1; i < words.size(); ++i) {
                const std::string& key = words[i];
                if (key == "ended") {
                    e.ended = true;
                    continue;
                }
                if (key != "scene" && key != "map" && key != "flag")
                    return fail("unknown expectation \"" + key + "\"");
                if (i + 1 == words.size()) return fail(key + " needs a value");
                const std::string& value = words[++i];
                if (key == "scene") e.scene = value;
                if (key == "map") e.map = value;
                if (key == "flag") {
                    u32 flag = 0;
                    if (!ParseNumber(value, &flag) || flag > 255) return fail("bad flag \"" + value + "\"");
                    e.flags.push_back(static_cast<u8>(flag));
                }
            }
        } else if (head == "digest") {
            if (words.size() < 2) return fail("digest needs ticks");
            for (size_t i = 1; i < words.size(); ++i) {
                u32 tick = 0;
                if (!ParseNumber(words[i], &tick) || tick == 0)
                    return fail("bad digest tick \"" + words[i] + "\"");
                script->digestTicks.push_back(tick);
            }
        } else {
            u32 tick = 0;
            bool relative = head[0] == '+';
            // Any first word that is no keyword must be a tick, so a misspelt keyword ends up here
            // and is reported as an unknown line.
            if (!ParseNumber(relative ? head.substr(1) : head, &tick))
                return fail("unknown line \"" + head + "\"");
            if (relative) {
                // The sum is made in 64 bits so that it cannot wrap round to a small tick. After
                // 451, "+40" gives 491; on the first tick line it counts from 0.
                u64 sum = static_cast<u64>(previousTick) + tick;
                if (sum > 0xFFFFFFFFull) return fail("tick out of range");
                tick = static_cast<u32>(sum);
            }
            if (tick == 0) return fail("ticks count from 1");
            // InputAt needs strictly rising ticks, so a repeated tick and "+0" after an earlier
            // change are both refused.
            if (!script->changes.empty() && tick <= previousTick) return fail("ticks must increase");
            ReplayChange change;
            change.tick = tick;
            // Each line starts from an empty input, so what it does not name is let go.
            // ParseToken's message has no line number, and fail puts it in front.
            for (size_t i = 1; i < words.size(); ++i)
                if (!ParseToken(words[i], script->pad, &change.input, error))
                    return fail(std::string(*error));
            script->changes.push_back(change);
            previousTick = tick;
        }
    }
    // Digest lines may come in any order and overlap. Sorting must come before std::unique, which
    // only drops equal neighbours: 520 450 520 becomes 450 520.
    std::sort(script->digestTicks.begin(), script->digestTicks.end());
    script->digestTicks.erase(std::unique(script->digestTicks.begin(), script->digestTicks.end()),
                              script->digestTicks.end());
    return true;
}

// The tokens come in a fixed order: keys, buttons, hat, stick, then Escape and Close. Equal inputs
// therefore give equal text, and a centred axis gives no token.
std::string FormatReplayInput(const ReplayInput& input) {
    std::string out;
    auto add = [&out](const std::string& word) {
        if (!out.empty()) out += ' ';
        out += word;
    };
    for (const KeyName& k : KEY_NAMES)
        if (input.keys.test(k.key)) add(k.name);
    for (u32 b = 0; b < platform::JOYSTICK_BUTTONS; ++b)
        if (input.buttons & (1u << b)) add("B" + std::to_string(b + 1));
    for (const HatName& h : HAT_NAMES)
        if (input.hat & h.bit) add(h.name);
    if (input.stickX) add("X=" + std::to_string(input.stickX));
    if (input.stickY) add("Y=" + std::to_string(input.stickY));
    if (input.escape) add("Escape");
    if (input.close) add("Close");
    return out;
}

std::string FormatReplayEnd(const ReplayEnd& end) {
    std::string out;
    auto add = [&out](const std::string& words) { out += (out.empty() ? "" : " ") + words; };
    if (!end.scene.empty()) add("scene " + end.scene);
    if (!end.map.empty()) add("map " + end.map);
    for (u8 flag : end.flags)
        add("flag " + std::to_string(flag));
    if (end.ended) add("ended");
    return out;
}

// Collects the lines from the top for as long as they begin with '#', each with its line end, and
// leaves out those a recorder wrote. The first blank or other line ends the block, so comments
// further down are not taken.
std::string OpeningComment(const std::string& text) {
    std::string about;
    size_t at = 0;
    while (at < text.size() && text[at] == '#') {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (line.rfind("# Recorded from a run of ", 0) != 0 &&
            line.rfind("# Recorded by the route player", 0) != 0)
            about += line;
        at = end;
    }
    return about;
}

std::string FormatReplayScript(const ReplayScript& script) {
    std::string out = "seed " + std::to_string(script.seed) + "\n";
    if (script.timeGiven) out += "time " + std::to_string(script.time) + "\n";
    if (!script.data.empty()) out += "data " + script.data + "\n";
    if (!script.system.empty()) out += "system " + script.system + "\n";
    for (const ReplayScript::Save& save : script.saves)
        out += "save " + std::to_string(save.slot) + " " + save.file + "\n";
    // The pad line has to be written before the changes, because ParseReplayScript refuses
    // controller tokens until it has seen one.
    if (script.pad) out += "pad " + script.padName + "\n";
    for (const ReplayChange& c : script.changes) {
        // An input with nothing held gives no tokens, and the line is then the bare tick, which
        // reads back as letting everything go.
        std::string tokens = FormatReplayInput(c.input);
        out += std::to_string(c.tick) + (tokens.empty() ? "" : " " + tokens) + "\n";
    }
    if (!script.digestTicks.empty()) {
        out += "digest";
        for (u32 t : script.digestTicks)
            out += " " + std::to_string(t);
        out += "\n";
    }
    if (script.end) out += "end " + std::to_string(script.end) + "\n";
    if (script.expect.Given()) out += "expect " + FormatReplayEnd(script.expect) + "\n";
    return out;
}

// Four frames with pictures A A A B and no words become two lines, for ticks 1 and 4, and
// ParseTrace fills in ticks 2 and 3. The last frame is written even when nothing changed, since
// the length of a trace that ends on a still picture would otherwise be lost.
std::string FormatTrace(const std::vector<FrameHash>& trace) {
    std::string out;
    for (size_t i = 0; i < trace.size(); ++i) {
        bool last = i + 1 == trace.size();
        // The conditional makes a temporary FrameWords, which the reference keeps alive to the end
        // of the loop body. The null for the first frame counts as drawing nothing.
        const FrameWords& before = i == 0 ? nullptr : trace[i - 1].words;
        bool wordsMoved = !SameWords(trace[i].words, before);
        if (i == 0 || last || wordsMoved || trace[i].hash != trace[i - 1].hash) {
            out += std::to_string(trace[i].tick) + " " + Hex16(trace[i].hash);
            if (wordsMoved) {
                const std::string words = WordsLine(WordsOf(trace[i].words));
                out += words.empty() ? " words" : " words " + words;
            }
            out += "\n";
        }
    }
    return out;
}

bool ParseTrace(const std::string& text, std::vector<FrameHash>* trace) {
    trace->clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        u32 tick = 0;
        std::string hex, rest;
        // The tick limit bounds how many entries the filling below can add, so a single line with
        // a huge tick cannot use up the memory.
        if (!(fields >> tick >> hex) || hex.size() != 16 || tick == 0 || tick > TRACE_TICK_LIMIT)
            return false;
        if (!std::all_of(hex.begin(), hex.end(),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return false;
        std::getline(fields, rest);
        bool given = false;
        std::vector<std::string> list;
        if (!ParseWords(rest, &given, &list)) return false;
        u64 hash = std::strtoull(hex.c_str(), nullptr, 16);
        FrameWords words;
        if (!trace->empty()) {
            // Ticks must rise strictly. A repeated or smaller tick makes the text invalid.
            if (tick <= trace->back().tick) return false;
            // The ticks between two lines show the picture and the words of
            // the first.
            for (u32 t = trace->back().tick + 1; t < tick; ++t)
                trace->push_back({t, trace->back().hash, trace->back().words});
            // A line without a words section keeps the words of the frame before and shares their
            // list; with a section, even an empty one, the list is replaced below.
            words = trace->back().words;
        }
        if (given) words = std::make_shared<const std::vector<std::string>>(std::move(list));
        trace->push_back({tick, hash, std::move(words)});
    }
    return true;
}

// Expects traces with an entry for each tick from 1, as that makes n + 1 the first tick only one
// of them has: with 100 and 120 entries and equal pictures up to 100, the result is 101.
u32 FirstTraceDifference(const std::vector<FrameHash>& expected, const std::vector<FrameHash>& actual) {
    size_t n = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < n; ++i)
        if (expected[i].hash != actual[i].hash || expected[i].tick != actual[i].tick) return expected[i].tick;
    if (expected.size() != actual.size()) return static_cast<u32>(n + 1);
    return 0;
}

// The cases go from the least to compare to the most: no words taken at all, none in the stored
// trace, a run that ended early, different words, and last the same words. Tick has to be in at
// least one of the traces, since the message for an ended run uses the other one's frame.
std::string TraceWordsDifference(const std::vector<FrameHash>& expected, const std::vector<FrameHash>& actual,
                                 u32 tick) {
    auto taken = [](const std::vector<FrameHash>& trace) {
        return std::any_of(trace.begin(), trace.end(), [](const FrameHash& f) { return f.words != nullptr; });
    };
    const FrameHash* recorded = FrameAt(expected, tick);
    const FrameHash* now = FrameAt(actual, tick);
    if (!taken(expected) && !taken(actual)) return "";
    if (!taken(expected))
        return "\n  the stored trace holds no words; now the frame draws " +
               (now ? DrawnText(now->words) : std::string("nothing: the run ended before it"));
    if (!now)
        return "\n  the run ended before this tick; the frame recorded draws " + DrawnText(recorded->words);
    if (!recorded)
        return "\n  the recording ends before this tick; the frame now draws " + DrawnText(now->words);
    if (!SameWords(recorded->words, now->words))
        return "\n  the frame draws other words than recorded:" + WordsApart(recorded->words, now->words);
    std::string out =
        "\n  the frame draws " + DrawnText(now->words) + ", as recorded: what differs is not text";
    // Both traces run in order of ticks: walk them side by side.
    auto other = actual.begin();
    // The position in actual only moves forward, so the walk is linear, and ticks that only one
    // trace has are passed over.
    for (const FrameHash& later : expected) {
        if (later.tick <= tick) continue;
        while (other != actual.end() && other->tick < later.tick)
            ++other;
        if (other == actual.end()) break;
        if (other->tick == later.tick && !SameWords(later.words, other->words))
            return out + "\n  the words first differ at tick " + std::to_string(later.tick) + ":" +
                   WordsApart(later.words, other->words);
    }
    return out;
}

// Binary mode keeps line ends as they are in the file. An empty file gives true and an empty text,
// while a file that cannot be opened leaves *text as it was.
bool ReadTextFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

ReplayInput InputFromDevices(const InputDevices& devices) {
    ReplayInput input;
    if (devices.GetKeyX() < 0) input.keys.set(platform::DIK_LEFT);
    if (devices.GetKeyX() > 0) input.keys.set(platform::DIK_RIGHT);
    if (devices.GetKeyY() > 0) input.keys.set(platform::DIK_UP);
    if (devices.GetKeyY() < 0) input.keys.set(platform::DIK_DOWN);
    // Keys sharing a bit read alike: the first of them stands for both.
    u16 bits = devices.GetKeyButtons();
    // Clearing the bit once it is matched is what keeps a second key with the same bit from being
    // set, so the order of KEY_BUTTONS decides which key is recorded.
    for (const KeyButton& k : KEY_BUTTONS) {
        if (bits & k.bit) {
            input.keys.set(k.key);
            bits = static_cast<u16>(bits & ~k.bit);
        }
    }
    input.buttons = devices.joystickButtons;
    u16 pov = devices.GetHat(0);
    if (pov != HAT_CENTRED_VALUE) {
        // Eight directions, clockwise from north in hundredths of a degree.
        constexpr u8 DIRECTIONS[8] = {platform::HAT_UP,    platform::HAT_UP | platform::HAT_RIGHT,
                                      platform::HAT_RIGHT, platform::HAT_DOWN | platform::HAT_RIGHT,
                                      platform::HAT_DOWN,  platform::HAT_DOWN | platform::HAT_LEFT,
                                      platform::HAT_LEFT,  platform::HAT_UP | platform::HAT_LEFT};
        // Adding 2250, half of one direction's 4500, rounds to the nearest direction: 9000 gives
        // 11250 / 4500 = 2, which is right. The modulo brings angles just short of a full turn
        // back to up: 34000 gives 36250 / 4500 = 8, then 0.
        input.hat = DIRECTIONS[((pov + 2250u) / 4500u) % 8u];
    }
    input.stickX = std::clamp<i8>(devices.GetAxisX(), -JOYSTICK_AXIS_RANGE, JOYSTICK_AXIS_RANGE);
    input.stickY = std::clamp<i8>(devices.GetAxisY(), -JOYSTICK_AXIS_RANGE, JOYSTICK_AXIS_RANGE);
    return input;
}

// Works on the magnitude and puts the sign back at the end, so both directions round alike and
// mirror each other.
i16 StickTravel(i8 value) {
    if (value == 0) return 0;
    i32 magnitude = value < 0 ? -value : value;
    if (magnitude > JOYSTICK_AXIS_RANGE) magnitude = JOYSTICK_AXIS_RANGE;
    // The least travel past the dead zone that the linear part carries to
    // this value, in the hundredths of a percent the devices measure in.
    i64 span = JOYSTICK_SATURATION - JOYSTICK_DEAD_ZONE;
    // Both divisions round up, since rounding down could leave the travel just short of the step
    // and make it read as the value below. At full magnitude this gives exactly
    // JOYSTICK_SATURATION.
    i64 hundredths = JOYSTICK_DEAD_ZONE + (span * magnitude + JOYSTICK_AXIS_RANGE - 1) / JOYSTICK_AXIS_RANGE;
    // Turns hundredths of a percent into a share of 32767: 5000 would be 16383.5 and is rounded up
    // to 16384.
    i64 travel = (hundredths * 32767 + 9999) / 10000;
    if (travel > 32767) travel = 32767;
    return static_cast<i16>(value < 0 ? -travel : travel);
}

} // namespace test_support
