#include "external/page_anchors.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <string>

namespace hlc::external {
namespace {

bool Holds(xmlNode* node, std::string_view anchor) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    for (xmlAttr* attr = node->properties; attr; attr = attr->next) {
      const std::string_view name(reinterpret_cast<const char*>(attr->name));
      const bool isId = name == "id";
      const bool isName = name == "name" && node->name &&
                          std::string_view(reinterpret_cast<const char*>(node->name)) == "a";
      if (!isId && !isName) continue;
      xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
      const bool same = value && std::string_view(reinterpret_cast<const char*>(value)) == anchor;
      xmlFree(value);
      if (same) return true;
    }
    if (Holds(node->children, anchor)) return true;
  }
  return false;
}

bool IsTop(std::string_view anchor) {
  if (anchor.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if ((anchor[i] | 0x20) != "top"[i]) return false;
  }
  return true;
}

}  // namespace

bool PageHasAnchor(std::string_view bytes, std::string_view charset, std::string_view anchor) {
  // A text directive (":~:text=...") is the browser's own: it comes off the
  // fragment before the anchor is looked for, and with no anchor before it
  // the page opens at its top.
  if (const std::size_t directive = anchor.find(":~:"); directive != std::string_view::npos) {
    anchor = anchor.substr(0, directive);
    if (anchor.empty()) return true;
  }
  // "#top" is the top of any page, in any case of its letters: a browser
  // goes there when no element has that name.
  if (IsTop(anchor)) return true;
  if (bytes.size() > INT_MAX) return false;
  const std::string encoding(charset);
  htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                  encoding.empty() ? nullptr : encoding.c_str(),
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                      HTML_PARSE_NONET);
  if (!doc) return false;
  const bool found = Holds(xmlDocGetRootElement(doc), anchor);
  xmlFreeDoc(doc);
  return found;
}

}  // namespace hlc::external
