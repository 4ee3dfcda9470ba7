// vCard reading and writing over libebook-contacts' EVCard.
#include "VCardText.h"

#include "plat/text.h"

#include <libebook-contacts/libebook-contacts.h>

#include <memory>

namespace {

struct CardUnref {
    void operator()(EVCard* card) const { g_object_unref(card); }
};
using Card = std::unique_ptr<EVCard, CardUnref>;

// Whether the text opens a vCard (after blank lines and spaces).
bool looksLikeVCard(std::string_view text)
{
    auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return false;
    constexpr std::string_view begin = "BEGIN:VCARD";
    return plat::equalsNoCaseAscii(text.substr(start, begin.size()), begin);
}

// Where the text's first card ends: past the line ending of the END:VCARD that closes it (cards
// held inside it counted); the text's size when it is not closed.
std::size_t firstCardEnd(std::string_view text)
{
    int depth = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t eol = text.find('\n', at);
        const std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
        std::string_view line = text.substr(at, next - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' ||
                                 line.back() == '\t'))
            line.remove_suffix(1);
        if (plat::equalsNoCaseAscii(line, "BEGIN:VCARD"))
            ++depth;
        else if (plat::equalsNoCaseAscii(line, "END:VCARD") && depth > 0 && --depth == 0)
            return next;
        at = next;
    }
    return text.size();
}

// The card parsed from the text; none when it is not one.
Card parse(std::string_view text)
{
    if (!looksLikeVCard(text))
        return {};
    text = text.substr(0, firstCardEnd(text));
    std::string copy(text.substr(0, text.find('\0')));
    return Card(e_vcard_new_from_string(copy.c_str()));
}

// An attribute's values joined by ";" (a structured value read whole).
std::wstring valueOf(EVCardAttribute* attr)
{
    std::string joined;
    bool first = true;
    for (GList* v = e_vcard_attribute_get_values(attr); v; v = v->next) {
        if (!first)
            joined += ';';
        first = false;
        if (v->data)
            joined += static_cast<const char*>(v->data);
    }
    return plat::fromUtf8(joined);
}

// Whether the attribute is a TEL with the type FAX.
bool isFaxTel(EVCardAttribute* attr)
{
    const char* name = e_vcard_attribute_get_name(attr);
    return name && g_ascii_strcasecmp(name, "TEL") == 0 && e_vcard_attribute_has_type(attr, "FAX");
}

// The card's last FAX TEL; null when none.
EVCardAttribute* lastFaxTel(EVCard* card)
{
    EVCardAttribute* last = nullptr;
    for (GList* a = e_vcard_get_attributes(card); a; a = a->next)
        if (isFaxTel(static_cast<EVCardAttribute*>(a->data)))
            last = static_cast<EVCardAttribute*>(a->data);
    return last;
}

// Replaces the single value of the card's attribute, adding the attribute when missing.
void setSingle(EVCard* card, const char* attrName, const std::wstring& value)
{
    if (EVCardAttribute* attr = e_vcard_get_attribute(card, attrName)) {
        e_vcard_attribute_remove_values(attr);
        e_vcard_attribute_add_value(attr, plat::toUtf8(value).c_str());
        return;
    }
    e_vcard_append_attribute_with_value(card, e_vcard_attribute_new(nullptr, attrName),
                                        plat::toUtf8(value).c_str());
}

// Whether every group, name, parameter and value of the card is UTF-8 text: the library's writer
// steps through its lines a character at a time, and a value decoded to a cut character (a
// quoted-printable "=C3" alone) would take it past the line's end.
bool wholeText(EVCard* card)
{
    const auto ok = [](const char* s) { return s == nullptr || g_utf8_validate(s, -1, nullptr); };
    for (GList* a = e_vcard_get_attributes(card); a; a = a->next) {
        auto* attr = static_cast<EVCardAttribute*>(a->data);
        if (!ok(e_vcard_attribute_get_group(attr)) || !ok(e_vcard_attribute_get_name(attr)))
            return false;
        for (GList* v = e_vcard_attribute_get_values(attr); v; v = v->next)
            if (!ok(static_cast<const char*>(v->data)))
                return false;
        for (GList* p = e_vcard_attribute_get_params(attr); p; p = p->next) {
            auto* param = static_cast<EVCardAttributeParam*>(p->data);
            if (!ok(e_vcard_attribute_param_get_name(param)))
                return false;
            for (GList* v = e_vcard_attribute_param_get_values(param); v; v = v->next)
                if (!ok(static_cast<const char*>(v->data)))
                    return false;
        }
    }
    return true;
}

// The card as vCard 3.0 text.
std::string textOf(EVCard* card)
{
    gchar* text = e_vcard_to_string(card, EVC_FORMAT_VCARD_30);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

} // namespace

// Reads UID, FN and the last FAX TEL.
std::optional<VCardFields> ReadVCardText(std::string_view text)
{
    Card card = parse(text);
    if (!card)
        return std::nullopt;
    VCardFields fields;
    if (EVCardAttribute* uid = e_vcard_get_attribute(card.get(), EVC_UID))
        fields.uid = valueOf(uid);
    if (EVCardAttribute* fn = e_vcard_get_attribute(card.get(), EVC_FN))
        fields.name = valueOf(fn);
    if (EVCardAttribute* fax = lastFaxTel(card.get())) {
        fields.hasFax = true;
        fields.fax = valueOf(fax);
    }
    return fields;
}

// Makes a new card.
std::string NewVCardText(const std::wstring& uid, const std::wstring& name, const std::wstring& fax)
{
    Card card(e_vcard_new());
    setSingle(card.get(), EVC_UID, uid);
    setSingle(card.get(), EVC_FN, name);
    EVCardAttribute* tel = e_vcard_attribute_new(nullptr, EVC_TEL);
    e_vcard_attribute_add_param_with_values(tel, e_vcard_attribute_param_new(EVC_TYPE), "FAX", "WORK",
                                            nullptr);
    e_vcard_append_attribute_with_value(card.get(), tel, plat::toUtf8(fax).c_str());
    return textOf(card.get());
}

// The rest of the text after the first card's END line.
std::string_view VCardsAfterFirst(std::string_view text)
{
    if (!looksLikeVCard(text))
        return {};
    return text.substr(firstCardEnd(text));
}

// Sets FN and the last FAX TEL's number; the cards after the first follow it unchanged.
std::optional<std::string> UpdateVCardText(std::string_view text, const std::wstring& name,
                                           const std::wstring& fax)
{
    Card card = parse(text);
    if (!card || !wholeText(card.get()))
        return std::nullopt;
    setSingle(card.get(), EVC_FN, name);
    if (EVCardAttribute* tel = lastFaxTel(card.get())) {
        e_vcard_attribute_remove_values(tel);
        e_vcard_attribute_add_value(tel, plat::toUtf8(fax).c_str());
    }
    std::string out = textOf(card.get());
    if (std::string_view rest = VCardsAfterFirst(text); !rest.empty()) {
        if (!out.empty() && out.back() != '\n')
            out += "\r\n";
        out += rest;
    }
    return out;
}
