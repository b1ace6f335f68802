/*
 * Turns the message file into a vmime message and the list of addresses it is sent to.
 * ReadMailFile loads the text and ParseMailFile splits it into fields and body; BuildMessage and
 * EnvelopeRecipients both start from the resulting MailFile and read its address fields through
 * ParseAddresses. Bcc addresses go only into the envelope list. A malformed header, a file that
 * cannot be opened or a missing sender raises MailFormatError.
 */
#include "output/vmime/MailMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "output/Structsendmail.h"

namespace {

// Names must match exactly, case included. The pointer leads into mail itself, so the parser
// writes the field through it.
std::string* HeaderSlot(MailFile& mail, const std::string& name) {
  const std::pair<const char*, std::string MailFile::*> fields[] = {
      {"From", &MailFile::From}, {"Reply-To", &MailFile::ReplyTo}, {"To", &MailFile::To},
      {"Cc", &MailFile::Cc},     {"Bcc", &MailFile::Bcc},          {"Subject", &MailFile::Subject}};
  for (const auto& [field, member] : fields)
    if (name == field) return &(mail.*member);
  return nullptr;
}

std::string Trimmed(const std::string& text) {
  // Text of blanks alone gives an empty string; after this check the search from the end must find
  // something.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

MailFile ParseMailFile(const std::string& text) {
  MailFile mail;
  size_t pos = 0;
  while (true) {
    const size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // Only the one carriage return before the line feed is dropped, so a bare line feed ends a
    // line too, while a carriage return further inside is refused below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Moved on before the line is looked at: at the empty line, pos already stands on the first
    // byte of the body. Without a final line feed it becomes the text size and the body is empty.
    pos = end == std::string::npos ? text.size() : end + 1;
    if (line.empty()) break;
    if (line.find('\r') != std::string::npos) throw MailFormatError("Carriage return in a header field");
    const size_t colon = line.find(':');
    std::string* slot = colon == std::string::npos ? nullptr : HeaderSlot(mail, line.substr(0, colon));
    // Folded continuation lines end here as well, since they do not start with a known name. A
    // repeated field replaces the earlier value.
    if (!slot) throw MailFormatError("Unexpected header line: " + line.substr(0, 60));
    *slot = Trimmed(line.substr(colon + 1));
    if (end == std::string::npos) break;
  }
  mail.Body = text.substr(pos);
  return mail;
}

MailFile ReadMailFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw MailFormatError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  std::ostringstream text;
  // An empty file yields empty text and so an empty MailFile, which BuildMessage refuses for its
  // missing sender.
  text << in.rdbuf();
  return ParseMailFile(text.str());
}

vmime::text TypedText(const std::string& utf8) {
  // One word: split into words, text that is not ASCII loses the blanks beside it when the
  // header is written for a server that takes UTF-8.
  return vmime::text(vmime::word(utf8, vmime::charsets::UTF_8));
}

vmime::mailboxList ParseAddresses(const std::string& text) {
  std::string list = text;
  std::replace(list.begin(), list.end(), ';', ',');
  // The message file is UTF-8: display names are read as such, not as the local charset.
  vmime::parsingContext context;
  context.setInternationalizedEmailSupport(true);
  vmime::addressList addresses;
  addresses.parse(context, list);
  vmime::mailboxList result;
  // Entries without an address are dropped, so that the isEmpty tests on the result mean "no
  // usable address".
  for (const auto& mailbox : addresses.toMailboxList()->getMailboxList()) {
    if (mailbox->getEmail().isEmpty()) continue;
    mailbox->setName(TypedText(mailbox->getName().getConvertedText(vmime::charsets::UTF_8)));
    result.appendMailbox(mailbox);
  }
  return result;
}

// Duplicates stay: an address in both To and Cc is listed twice.
vmime::mailboxList EnvelopeRecipients(const MailFile& mail) {
  vmime::mailboxList recipients;
  for (const std::string* field : {&mail.To, &mail.Cc, &mail.Bcc})
    for (const auto& mailbox : ParseAddresses(*field).getMailboxList()) recipients.appendMailbox(mailbox);
  return recipients;
}

vmime::shared_ptr<vmime::message> BuildMessage(const MailFile& mail, const StructAttachment* attachments,
                                               intptr_t count) {
  vmime::messageBuilder builder;
  const auto from = ParseAddresses(mail.From);
  if (from.isEmpty()) throw MailFormatError("The sender is missing");
  // Only the first From address is used, and likewise only the first Reply-To below.
  builder.setExpeditor(*from.getMailboxAt(0));
  builder.setRecipients(*ParseAddresses(mail.To).toAddressList());
  builder.setCopyRecipients(*ParseAddresses(mail.Cc).toAddressList());
  builder.setSubject(TypedText(mail.Subject));
  builder.getTextPart()->setCharset(vmime::charsets::UTF_8);
  builder.getTextPart()->setText(vmime::make_shared<vmime::stringContentHandler>(mail.Body));
  // With a count of 0 the array is not touched and may be null.
  for (intptr_t i = 0; i < count; ++i) {
    auto attachment = vmime::make_shared<vmime::fileAttachment>(
        attachments[i].Path, vmime::mediaType(vmime::mediaTypes::APPLICATION, vmime::mediaTypes::APPLICATION_OCTET_STREAM),
        vmime::text(), vmime::encoding(vmime::encodingTypes::BASE64));
    attachment->getFileInfo().setFilename(vmime::word(attachments[i].FileName, vmime::charsets::UTF_8));
    builder.appendAttachment(attachment);
  }
  auto message = builder.construct();
  const auto header = message->getHeader();
  // Date and Message-ID are made anew on each call, so building the same file twice gives two
  // different messages.
  header->Date()->setValue(vmime::datetime::now());
  header->MessageId()->setValue(vmime::messageId::generateId());
  const auto replyTo = ParseAddresses(mail.ReplyTo);
  if (!replyTo.isEmpty()) header->ReplyTo()->setValue(*replyTo.getMailboxAt(0));
  return message;
}
