#pragma once
// Reads the message file the program writes and turns it into a MIME message.

#include <stdexcept>
#include <string>
#include <vector>

#include <vmime/vmime.hpp>

struct StructAttachment;

struct MailFile {
  std::string From, ReplyTo, To, Cc, Bcc, Subject, Body;
};

class MailFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Header lines "Name: value" up to the first empty line, then the body. Lines end in CR LF.
// A header line that is not one of From, Reply-To, To, Cc, Bcc, Subject, or that holds a
// stray carriage return, raises MailFormatError: nothing else may reach the header.
MailFile ParseMailFile(const std::string& text);
MailFile ReadMailFile(const std::string& path);

// UTF-8 text as one header text, kept as typed: blanks included, encoded for the server as
// it needs.
vmime::text TypedText(const std::string& utf8);

// Addresses separated by commas or semicolons, display names in UTF-8; groups are expanded.
vmime::mailboxList ParseAddresses(const std::string& text);

// The envelope recipients: To, Cc and Bcc.
vmime::mailboxList EnvelopeRecipients(const MailFile& mail);

// UTF-8 text part, Date, Message-ID, base64 attachments; no Bcc header.
vmime::shared_ptr<vmime::message> BuildMessage(const MailFile& mail, const StructAttachment* attachments,
                                               intptr_t count);
