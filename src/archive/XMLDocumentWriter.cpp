#include "archive/XMLDocumentWriter.h"

#include <iterator>
#include <memory>
#include <stdexcept>

#include <rapidxml_print.hpp>

#include "archive/CQXWXMLArchive.h"
#include "system/File.h"
#include "system/Paths.h"

namespace {

// The printed document; rootOpened tells whether the object could be written into it.
std::string PrintExchange(void* context, const XMLExchange& exchange, bool& rootOpened) {
  // The document holds its first memory block inline: too big for the stack.
  const auto document = std::make_unique<XMLDocument>();
  CQXWXMLArchive archive(*document, context, true);

  XMLNode* declaration = document->allocate_node(rapidxml::node_declaration);
  declaration->append_attribute(document->allocate_attribute("version", "1.0"));
  declaration->append_attribute(document->allocate_attribute("encoding", "utf-8"));
  document->append_node(declaration);

  const CKTAXMLArchiveNode* root = archive.OpenNode("qxwxml");
  rootOpened = root != nullptr;
  if (rootOpened) {
    exchange(archive);
    // An element left open would never join the root, and the root never the document: the
    // text would be the declaration alone, with the object silently lost.
    if (archive.GetOpenNodeCount() != 1 || archive.GetCurrentNode() != root) {
      throw std::logic_error(archive.GetOpenNodeCount() > 1 ? "XML exchange left an element open"
                                                            : "XML exchange closed an element it did not open");
    }
    archive.StoreTables();
    archive.CloseNode();
  }
  std::string text;
  rapidxml::print(std::back_inserter(text), *document, 0);
  return text;
}

}  // namespace

std::string ExchangeToXMLText(void* context, const XMLExchange& exchange) {
  bool rootOpened = false;
  return PrintExchange(context, exchange, rootOpened);
}

std::string ExchangeToXMLFileText(void* context, const XMLExchange& exchange) {
  bool rootOpened = false;
  const std::string text = PrintExchange(context, exchange, rootOpened);
  if (!rootOpened) return {};
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  return lines;
}

bool ExchangeToXMLFile(void* context, std::u16string_view path, const XMLExchange& exchange, XMLFileCreation creation) {
  const std::string lines = ExchangeToXMLFileText(context, exchange);
  if (lines.empty()) return false;

  // Removing a link removes the link, so the new file is never made through one.
  if (creation == XMLFileCreation::ReplaceExisting) platform::RemoveFile(path);
  platform::File file;
  if (!file.Open(path, platform::OpenMode::CreateNew, platform::Share::Shared)) return true;
  file.Write(lines.data(), lines.size());
  return true;
}
