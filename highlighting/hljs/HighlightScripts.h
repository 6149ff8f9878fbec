#pragma once

#include <string_view>

// The scripts that every highlighting context evaluates, compiled into the program from the
// files beside this header (see embed.cmake).
namespace HighlightScripts {

// highlight.js 11.7.0 with its 37 grammars (made by tools/hljs/make-bundle.mjs); plain ASCII.
std::string_view bundle();
// Declares the global "hljsHlp" with "availableLanguages()".
std::string_view helper();

} // namespace HighlightScripts
