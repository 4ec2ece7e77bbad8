// `Utf8Text`: lengths and cuts of shown text in characters (Unicode code points), never in bytes,
// so a name is never shortened early nor cut inside a character. Text from outside may hold bytes
// that are not UTF-8: each such byte counts as one character and comes out as U+FFFD, so whatever
// these functions give is valid UTF-8. Characters are code points, not what a reader sees as one
// letter: an accent written as its own code point, or an emoji joined from several, counts as
// more than one. Depends on the standard library only.
//
// Thread safety: pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Utf8Text {
  public:
    // U+FFFD, put in place of each byte that is not part of a well-formed UTF-8 sequence.
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

    // Characters in text; a byte that is not part of a well-formed sequence counts as one.
    static std::size_t Length(std::string_view text);
    // The first `count` characters (the whole text when it has no more), each stray byte replaced.
    static std::string Prefix(std::string_view text, std::size_t count);
    // The text with each stray byte replaced; well-formed text comes back unchanged.
    static std::string Repaired(std::string_view text);
    static bool IsValid(std::string_view text);

  private:
    // Bytes of the well-formed sequence at text[at], or 0 when the byte there does not start one
    // (overlong forms, surrogates and values above U+10FFFF are not well-formed).
    static std::size_t SequenceLength(std::string_view text, std::size_t at);
};
