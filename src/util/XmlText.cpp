#include "util/XmlText.h"

#include <expat.h>

#include <vector>

namespace util
{
namespace
{
// Far deeper than any file of ours; JUCE frees and converts element trees recursively.
constexpr int maxDepth = 256;

// JUCE writes control characters as "&#1;" and the like, which XML 1.0 (and so expat) refuses. Before
// parsing, such references become noncharacters U+FDD0 + n, which the builder turns back.
constexpr juce::juce_wchar controlStandIn = 0xfdd0;

// Tab, line feed and carriage return are legal in XML 1.0. Zero is left out too, so "&#0;" stays
// in the text for expat to refuse.
bool isRefusedControl (juce::int64 c) noexcept { return c > 0 && c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Copies the text in runs, breaking only at a reference that expat would refuse. "a&#1;b" gives
// the run "a", then U+FDD1, then the run "b". When nothing is replaced, changed stays false and
// the text comes back as it was.
juce::String withControlStandIns (const juce::String& text, bool& changed)
{
    changed = false;

    if (! text.contains ("&#"))
        return text;

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    auto p = text.getCharPointer();
    auto runStart = p;

    while (! p.isEmpty())
    {
        // p is not at the end here, so p + 1 is at worst the terminating zero.
        if (*p != '&' || *(p + 1) != '#')
        {
            ++p;
            continue;
        }

        auto q = p + 2;
        const bool hex = (*q == 'x');
        if (hex)
            ++q;

        juce::int64 value = 0;
        int digits = 0;

        // Eight digits keep the value within 64 bits. A longer number leaves q on a digit instead
        // of the ';', so the reference stays as written.
        for (; digits < 8; ++digits, ++q)
        {
            const auto d = hex ? juce::CharacterFunctions::getHexDigitValue (*q)
                               : (*q >= '0' && *q <= '9' ? (int) (*q - '0') : -1);
            if (d < 0)
                break;

            value = value * (hex ? 16 : 10) + d;
        }

        if (digits > 0 && *q == ';' && isRefusedControl (value))
        {
            result += juce::String (runStart, p);
            result += (juce::juce_wchar) (controlStandIn + (juce::juce_wchar) value);
            p = q + 1;
            runStart = p;
            changed = true;
            continue;
        }

        // Only the '&' is passed, so a reference that starts right after a broken one is still
        // found.
        ++p;
    }

    if (! changed)
        return text;

    result += juce::String (runStart, p);
    return result;
}

// The state of one parse. The pointers in open own nothing: an element belongs to root or pending
// until adoptChildren hands it to its parent.
struct TreeBuilder
{
    XML_Parser parser = nullptr;
    bool restoreControls = false;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement*> open;
    // Children wait here until their parent closes: appending to an XmlElement walks its whole child
    // list, so a parent of n children would cost n^2. Each open element remembers where its own
    // children start in this stack.
    std::vector<std::unique_ptr<juce::XmlElement>> pending;
    std::vector<size_t> childrenStart;
    juce::MemoryOutputStream text;
    bool rootClosed = false;
    juce::String refusal;

    // A negative length means s ends with a zero, as names and attribute values from expat do;
    // gathered text has no zero and needs its length.
    juce::String decoded (const XML_Char* s, int length = -1) const
    {
        auto value = length < 0 ? juce::String::fromUTF8 (s) : juce::String::fromUTF8 (s, length);

        if (! restoreControls)
            return value;

        juce::String result;
        for (auto p = value.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            result += (c >= controlStandIn && c < controlStandIn + 0x20) ? (juce::juce_wchar) (c - controlStandIn) : c;
        }

        return result;
    }

    // Keeps the first reason. XML_FALSE ends the parse for good, but expat may still make a few
    // callbacks afterwards, so the others must bear being called late.
    void refuse (const juce::String& why)
    {
        if (refusal.isEmpty())
            refusal = why;

        XML_StopParser (parser, XML_FALSE);
    }

    // Makes the gathered text a child of the innermost open element. It runs at each tag, CDATA
    // border and processing instruction but not at comments, so "a<!--x-->b" becomes one text
    // "ab".
    void flushText (bool keepWhitespace)
    {
        if (text.getDataSize() == 0)
            return;

        const auto content = decoded (static_cast<const char*> (text.getData()), (int) text.getDataSize());
        text.reset();

        if (! open.empty() && (keepWhitespace || content.containsNonWhitespaceChars()))
            pending.emplace_back (juce::XmlElement::createTextElement (content));
    }

    void start (const XML_Char* name, const XML_Char** attributes)
    {
        flushText (false);

        if (rootClosed)
            return;

        // With 256 elements open, the next one is refused.
        if ((int) open.size() >= maxDepth)
            return refuse ("elements nested too deeply");

        auto element = std::make_unique<juce::XmlElement> (decoded (name));

        for (auto** a = attributes; a[0] != nullptr; a += 2)
            element->setAttribute (decoded (a[0]), decoded (a[1]));

        // Taken before the move below, which leaves element empty.
        auto* raw = element.get();

        if (open.empty())
            root = std::move (element);
        else
            pending.push_back (std::move (element));

        open.push_back (raw);
        // Read after the element itself was pushed, so its children start behind it. For a first
        // child of the root, pending grows from 0 to 1 and the child's own children start at 1.
        childrenStart.push_back (pending.size());
    }

    // Prepending is constant time, so the children go in last first.
    void adoptChildren()
    {
        auto* parent = open.back();
        const auto first = childrenStart.back();

        for (auto i = pending.size(); i > first; --i)
            parent->prependChildElement (pending[i - 1].release());

        // The entries dropped here were released above and are null, so no element is freed.
        pending.resize (first);
        childrenStart.pop_back();
    }

    void end()
    {
        // Must come before the pop: this text belongs to the element that is closing.
        flushText (false);

        if (open.empty())
            return;

        adoptChildren();
        open.pop_back();

        // Whatever follows the root is not read, as JUCE's reader never reads it.
        if (open.empty())
        {
            rootClosed = true;
            XML_StopParser (parser, XML_FALSE);
        }
    }

    // expat may hand over one run of text in several calls, so the bytes are only gathered here
    // and decoded in flushText.
    void characters (const XML_Char* s, int length)
    {
        if (! open.empty())
            text.write (s, (size_t) length);
    }

    static TreeBuilder& of (void* data) { return *static_cast<TreeBuilder*> (data); }
};

void XMLCALL onStart (void* data, const XML_Char* name, const XML_Char** attributes) { TreeBuilder::of (data).start (name, attributes); }
void XMLCALL onEnd (void* data, const XML_Char*) { TreeBuilder::of (data).end(); }
void XMLCALL onCharacters (void* data, const XML_Char* s, int length) { TreeBuilder::of (data).characters (s, length); }
// Flushing at both borders makes a CDATA section a text element of its own, and only there is a
// whitespace-only text kept.
void XMLCALL onCdataStart (void* data) { auto& b = TreeBuilder::of (data); b.flushText (false); }
void XMLCALL onCdataEnd (void* data) { auto& b = TreeBuilder::of (data); b.flushText (true); }
void XMLCALL onProcessingInstruction (void* data, const XML_Char*, const XML_Char*) { TreeBuilder::of (data).flushText (false); }

void XMLCALL onDoctype (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    TreeBuilder::of (data).refuse ("a document type declaration");
}

void XMLCALL onEntityDeclaration (void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                  const XML_Char*, const XML_Char*, const XML_Char*)
{
    TreeBuilder::of (data).refuse ("an entity declaration");
}

int XMLCALL refuseExternalEntity (XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    // XML_STATUS_ERROR is zero, which tells expat that the entity was not handled and ends the
    // parse.
    return XML_STATUS_ERROR;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String& error, XmlReadWatch watch,
                                            bool* endedEarly)
{
    if (endedEarly != nullptr)
        *endedEarly = false;

    if (! isValidUtf8 (text))
    {
        error = "not valid UTF-8 text";
        return {};
    }

    // Declared before the parser, so it outlives the parser that holds its address.
    TreeBuilder builder;
    const auto source = withControlStandIns (text, builder.restoreControls);

    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                             &XML_ParserFree);
    if (parser == nullptr)
    {
        error = "out of memory";
        return {};
    }

    builder.parser = parser.get();
    XML_SetUserData (parser.get(), &builder);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler (parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler (parser.get(), onCharacters);
    XML_SetCdataSectionHandler (parser.get(), onCdataStart, onCdataEnd);
    XML_SetProcessingInstructionHandler (parser.get(), onProcessingInstruction);
    XML_SetStartDoctypeDeclHandler (parser.get(), onDoctype);
    XML_SetEntityDeclHandler (parser.get(), onEntityDeclaration);
    XML_SetExternalEntityRefHandler (parser.get(), refuseExternalEntity);

    const auto* bytes = source.toRawUTF8();
    const auto total = source.getNumBytesAsUTF8();
    auto remaining = total;
    auto status = XML_STATUS_OK;

    // expat takes its input length as an int, so long texts go in pieces; small ones, so that a
    // watched read reports often and stops soon.
    do
    {
        // Looked at before each piece, so up to 1 MiB more is parsed after the flag is set.
        if (watch.cancelled != nullptr && watch.cancelled->load())
        {
            error = "the read was cancelled";
            return {};
        }

        const auto piece = std::min (remaining, (size_t) 1 << 20);
        // The last piece is marked as final. An empty text still passes here once, with a piece of
        // 0 bytes, so that expat reports the missing root.
        status = XML_Parse (parser.get(), bytes, (int) piece, piece == remaining ? XML_TRUE : XML_FALSE);
        bytes += piece;
        remaining -= piece;

        if (watch.progress != nullptr && total > 0)
            watch.progress->store ((float) (total - remaining) / (float) total);
    } while (status == XML_STATUS_OK && remaining > 0);

    // Comes first because expat's own error after a refusal would only say that the parse was
    // aborted.
    if (builder.refusal.isNotEmpty())
    {
        error = "unreadable XML (" + builder.refusal + ")";
        return {};
    }

    // The status is not asked: closing the root stops the parser, so a good document also ends
    // with an error status.
    if (! builder.rootClosed)
    {
        const auto code = XML_GetErrorCode (parser.get());

        // These only come at the end of the input: the text stops inside an open element.
        if (endedEarly != nullptr)
            *endedEarly = builder.root != nullptr
                          && (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN
                              || code == XML_ERROR_PARTIAL_CHAR || code == XML_ERROR_UNCLOSED_CDATA_SECTION);

        // No root and no elements means an empty text, or one with nothing but blanks, comments
        // and the like.
        error = builder.root == nullptr && code == XML_ERROR_NO_ELEMENTS
                    ? juce::String ("not an XML document")
                    : "unreadable XML (" + juce::String (XML_ErrorString (code)) + " at line "
                          + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser.get())) + ")";
        return {};
    }

    error.clear();
    return std::move (builder.root);
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, BadUtf8 policy, juce::String& error,
                                                XmlReadWatch watch, bool* endedEarly)
{
    // Set here as well, since a file that cannot be read returns before parseXml would set it.
    if (endedEarly != nullptr)
        *endedEarly = false;

    const auto text = readTextFile (file, policy, &error, largestXmlFile);

    if (! text.has_value())
        return {};

    return parseXml (*text, error, watch, endedEarly);
}
} // namespace util
