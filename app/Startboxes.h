#pragma once

#include <string>

// The boxes of a start that ends at the single-instance guard, before the user's folders and
// settings are set up.
namespace ravelo {

// The text shown when another instance holds the single-instance guard, in the language of the
// message table: both languages without one.
std::string InstanceRunningMessage(int errorCode);

// The text shown when the single-instance guard cannot be taken although no other instance
// holds it (the runtime folder cannot be written, say): failure names the file and the
// system's reason. In both languages without a message table, as the text above.
std::string InstanceGuardFailedMessage(const std::string& failure);

// Puts the message table of the language the user's settings name in place, reading them and
// the language file without making or writing anything: for the boxes of a start that ends
// before the user's folders are set up, while another instance may be using them. Nothing is
// loaded when they cannot be read.
void LoadLanguageForStartBoxes();

}  // namespace ravelo
