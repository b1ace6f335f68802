#pragma once

#include <string>

// Whether the programs can open their windows, said in the user's language before the window
// system would end them with an abort.
namespace ravelo {

// True when the X display answers, or a toolkit platform that needs none (offscreen) was chosen
// by hand; otherwise writes to stderr why not and how to start program (its command, argv[0])
// with a display, in the messages of language ("" keeps the program's own texts), and is false.
bool XDisplayAnswers(const std::string& name, const std::string& program, const std::string& language);

}  // namespace ravelo
