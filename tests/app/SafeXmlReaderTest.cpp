/*
 * Fixes which XML documents are accepted and that the accepted ones match the tree JUCE's own
 * parser builds. SafeXmlReader turns bytes or a file into a juce::XmlElement; SafeXmlTree gives
 * light views of a document, from which to_xml_element makes the same kind of element, with one
 * element's attributes left out on request. Both are held to the same verdicts, and a refused
 * document yields an error text and no tree. Further tests cover the limits on size, depth and
 * attribute names, and the cost of large elements.
 */
#include "app/SafeXmlTree.h"
#include "app/SafeXmlReader.h"
#include "app/XmlAttributeNames.h"
#include "support/AllocationCounter.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_app::SafeXmlReader;

// Takes a std::string and passes its size on, so that a document with a NUL byte inside arrives at
// full length.
SafeXmlReader::Result read (const std::string& bytes)
{
    return SafeXmlReader::parse (bytes.data(), bytes.size());
}

// The two inputs that make JUCE 7.0.5's own parser loop forever and read past its buffer.
const std::string processing_instruction_in_element = "<Patch><?a?>b</Patch>";
// The byte fe starts no UTF-8 sequence. Here it is also the last byte, while the element is still
// open.
const std::string broken_lead_byte_at_end = "<Patch>\xfe";

TEST (SafeXmlReader, ValidDocumentsReadAsTheFrameworksParserReadsThem)
{
    // JUCE's parser has to cope with each of these, because its tree is the expected result.
    const char* documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Patch index=\"4\" name=\"Brass/Pad\" version=\"1\"/>",
        "<a z=\"1\" b=\"2\" m=\"&lt;&amp;&gt;&quot;&apos;\"><b/><c x=\"\"/></a>",
        "<a>  text with  spaces  <b/>\n  \n<c>more</c></a>", // whitespace-only text is dropped
        "<a><![CDATA[<raw> & stuff]]></a>",
        "<a><!-- note --><b/></a>",
        "<!DOCTYPE a><a/>",
        "<a t=\"line&#10;break&#9;tab\">caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9 &#x263A;</a>",
        "<Favourites><Favourites><Patch index=\"0\" name=\"One\"><Parameters Patch_Osc1_Level=\"3\"/></Patch>"
        "<Patch index=\"1\" name=\"Two\"/></Favourites></Favourites>",
    };

    for (const auto* text : documents)
    {
        SCOPED_TRACE (text);
        auto ours = read (text);
        ASSERT_TRUE (ours.ok()) << ours.error;

        auto theirs = juce::parseXML (juce::String::fromUTF8 (text));
        ASSERT_NE (theirs, nullptr);
        // Passing false makes the order of the attributes count too.
        EXPECT_TRUE (ours.element->isEquivalentTo (theirs.get(), false));
        EXPECT_EQ (ours.element->toString(), theirs->toString());
    }
}

TEST (SafeXmlReader, TextElementsAndAttributesAreKeptFaithfully)
{
    EXPECT_TRUE (read ("\xef\xbb\xbf<a/>").ok()); // a UTF-8 byte-order mark is allowed

    // The element b splits the text but the comment does not, so there are three children: xy, b
    // and the accented letter.
    auto result = read ("<a second=\"2\" first=\"1\">x<!--c-->y<b/>\xc3\xa9</a>");
    ASSERT_TRUE (result.ok());
    const auto& a = *result.element;

    EXPECT_EQ (a.getAttributeName (0), "second"); // document order, not sorted
    EXPECT_EQ (a.getAttributeName (1), "first");
    ASSERT_EQ (a.getNumChildElements(), 3);
    EXPECT_TRUE (a.getChildElement (0)->isTextElement());
    EXPECT_EQ (a.getChildElement (0)->getText(), "xy"); // joined around the comment, as JUCE does
    EXPECT_EQ (a.getChildElement (1)->getTagName(), "b");
    EXPECT_EQ (a.getChildElement (2)->getText(), juce::String::fromUTF8 ("\xc3\xa9"));
    EXPECT_EQ (a.getAllSubText(), juce::String::fromUTF8 ("xy\xc3\xa9"));
}

TEST (SafeXmlReader, AProcessingInstructionInsideAnElementIsSkipped)
{
    auto result = read (processing_instruction_in_element);
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_EQ (result.element->getTagName(), "Patch");
    // The instruction leaves no child behind, and reading goes on with the text that follows it.
    ASSERT_EQ (result.element->getNumChildElements(), 1);
    EXPECT_EQ (result.element->getChildElement (0)->getText(), "b");
}

TEST (SafeXmlReader, DamagedDocumentsAreRefusedWhole)
{
    // The literal that ends in \xbf is split in two because a hex escape takes in every hex digit
    // after it, and the next letter is an e.
    struct Case
    {
        const char* what;
        // A std::string with a given length where zero bytes occur: as C strings, the NUL and
        // UTF-16 inputs would end at their first zero.
        std::string bytes;
    } cases[] = {
        {"broken lead byte at the end", broken_lead_byte_at_end},
        {"truncated sequence inside an attribute", "<a b=\"\xe2\x82\"/>"},
        {"overlong form", "<a>\xc0\xaf</a>"},
        {"surrogate as bytes", "<a>\xed\xa0\x80</a>"},
        {"surrogate as character reference", "<a>&#xD800;</a>"},
        {"code point past U+10FFFF", "<a>&#x110000;</a>"},
        {"NUL byte", std::string ("<a>x\0y</a>", 10)},
        {"UTF-16", std::string ("\xff\xfe<\0a\0/\0>\0", 10)},
        {"unclosed element", "<Patch><Parameters a=\"1\"/>"},
        {"mismatched tags", "<a><b></a></b>"},
        {"two top-level elements", "<a/><b/>"},
        {"text after the element", "<a>b</a>x<?xml?>"},
        {"text before the element", "x<a/>"},
        {"no element", "<?xml version=\"1.0\"?>"},
        {"empty", ""},
        {"repeated attribute", "<a x=\"1\" x=\"2\"/>"},
        {"name the framework cannot write", "<a 1x=\"1\"/>"},
        {"name the framework writes but cannot read back", "<a d\xef\xbb\xbf"
                                                           "e=\"1\"/>"},
        {"element name outside ASCII", "<caf\xc3\xa9/>"},
        {"unterminated comment", "<a><!-- </a>"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto result = read (c.bytes);
        EXPECT_FALSE (result.ok());
        // No partly built tree is handed out, even where the fault comes after elements that were
        // read well, as in two top-level elements.
        EXPECT_EQ (result.element, nullptr);
        EXPECT_TRUE (result.error.isNotEmpty());
    }
}

TEST (SafeXmlReader, TheUtf8CheckSeesEveryByteWhereverItFalls)
{
    // ASCII runs are checked a word at a time: each sequence at every place in and after one.
    struct Case
    {
        const char* what;
        std::string bytes;
        // False also for sequences whose bits can be read but which UTF-8 forbids: c0 af is a
        // two-byte slash, ed a0 80 is U+D800, and f4 90 80 80 is U+110000, one past the last code
        // point.
        bool valid;
    } cases[] = {
        {"two bytes", "\xc3\xa9", true},
        {"three bytes", "\xe2\x82\xac", true},
        {"four bytes", "\xf0\x9f\x8e\xb9", true},
        {"NUL", std::string (1, '\0'), false},
        {"continuation byte alone", "\x80", false},
        {"byte no sequence starts with", "\xff", false},
        {"overlong", "\xc0\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false},
    };

    for (const auto& c : cases)
    {
        // 0 to 17 letters in front put the sequence at each offset of two eight-byte words and
        // just after them, including across the border between words.
        for (size_t before = 0; before <= 17; ++before)
        {
            // With 0 the sequence ends the text, with 1 a single letter follows, and with 9 more
            // than a whole eight-byte word does.
            for (const int after : {0, 1, 9})
            {
                SCOPED_TRACE (std::string (c.what) + " after " + std::to_string (before) + ", before " +
                              std::to_string (after));
                const auto text = std::string (before, 'a') + c.bytes + std::string ((size_t) after, 'b');
                EXPECT_EQ (SafeXmlReader::is_valid_utf8 (text.data(), text.size()), c.valid);
            }
        }

        // A sequence cut short by the end, after a long ASCII run.
        if (c.valid)
        {
            // Only valid sequences are cut: a bad single byte without its last byte would leave
            // plain ASCII, which passes. Cutting c3 a9 leaves c3 still waiting for its second
            // byte.
            const auto cut = std::string (16, 'a') + c.bytes.substr (0, c.bytes.size() - 1);
            EXPECT_FALSE (SafeXmlReader::is_valid_utf8 (cut.data(), cut.size())) << c.what;
        }
    }
}

TEST (SafeXmlReader, DepthAndSizeAreCapped)
{
    // Builds as many elements as asked, each inside the one before, so the count equals the depth.
    auto nested = [] (int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };

    EXPECT_TRUE (read (nested (SafeXmlReader::max_depth)).ok());
    EXPECT_FALSE (read (nested (SafeXmlReader::max_depth + 1)).ok());
    EXPECT_FALSE (read (nested (200000)).ok()); // would exhaust the stack when freed

    const std::string doc = "<a b=\"12345\"/>";
    // The third argument is the largest size accepted, and a document of exactly that size still
    // passes.
    EXPECT_TRUE (SafeXmlReader::parse (doc.data(), doc.size(), doc.size()).ok());
    EXPECT_FALSE (SafeXmlReader::parse (doc.data(), doc.size(), doc.size() - 1).ok());
}

TEST (SafeXmlReader, FilesAreReadWholeOrRefusedAndNeverChanged)
{
    vx_test::ScopedTempHome home;
    auto file = home.folder().getChildFile ("doc.xml");

    EXPECT_FALSE (SafeXmlReader::read_file (file).ok()); // missing

    for (const auto& bytes : {processing_instruction_in_element, broken_lead_byte_at_end})
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        const auto result = SafeXmlReader::read_file (file);
        // One input is read and the other refused, and the comparison below runs for both, so
        // neither outcome may touch the file.
        EXPECT_EQ (result.ok(), bytes == processing_instruction_in_element);

        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_EQ (after, juce::MemoryBlock (bytes.data(), bytes.size()));
    }

    // The document has 6 + 100 + 3 = 109 bytes: a limit of 109 lets the file through and 108
    // refuses it.
    const std::string big = "<a b=\"" + std::string (100, 'x') + "\"/>";
    ASSERT_TRUE (file.replaceWithData (big.data(), big.size()));
    EXPECT_TRUE (SafeXmlReader::read_file (file, big.size()).ok());
    EXPECT_FALSE (SafeXmlReader::read_file (file, big.size() - 1).ok());
}

// The favourites file is a patch list with the root "Favourites"; its reader goes through here.
TEST (SafeXmlReader, FavouritesFileShapes)
{
    vx_test::ScopedTempHome home;
    auto file = home.folder().getChildFile ("favourites.xml");

    struct Case
    {
        const char* what;
        std::string bytes;
        bool read;
    } cases[] = {
        {"patches directly under the root",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Favourites>\r\n  <Patch index=\"0\" name=\"One\" "
         "version=\"1\"/>\r\n</Favourites>\r\n",
         true},
        {"patches inside the bank's element", "<FAVOURITES><Favourites><Patch index=\"0\"/></Favourites></FAVOURITES>",
         true},
        {"processing instruction inside the root", "<Favourites><?a?>b</Favourites>", true},
        {"broken lead byte at the end", "<Favourites>\xfe", false},
        {"another root", "<Favs><Patch/></Favs>", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        // The root's tag is compared without regard to case, which is why FAVOURITES passes and
        // Favs does not. What the root contains makes no difference as long as it parses: plain
        // text without a single patch is accepted as well.
        const auto result = SafeXmlReader::read_file_if_tag_matches (file, "Favourites");
        EXPECT_EQ (result.ok(), c.read) << result.error;
        EXPECT_TRUE (file.existsAsFile());
    }
}

TEST (SafeXmlReader, AttributesReadApartKeepTheirOrderAndTheirChecks)
{
    const std::string patch = "<Patch name=\"A\"><Parameters z=\"1\" a=\"&lt;2\" m=\"\"/><Sysex/>"
                              "<Parameters b=\"3\"/></Patch>";
    const auto document = qdk_app::SafeXmlTree::parse (patch.data(), patch.size());
    ASSERT_TRUE (document.ok()) << document.error();

    // Only the element left to the view loses its attributes; everything else keeps its place.
    const auto stored = document.root().child_ignoring_case ("Parameters");
    // The second argument picks one element, not a tag name: the later Parameters element keeps
    // its attribute b.
    const auto copy = qdk_app::to_xml_element (document.root(), stored);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<Patch name=\"A\"><Parameters/><Sysex/><Parameters b=\"3\"/></Patch>");

    // Collects what the view reports. The order is that of the document (z, a, m), the escape in a
    // is already resolved, and the empty m is reported like the others.
    SafeXmlReader::Attribute_List read_apart;
    stored.for_each_attribute ([&] (const char* n, const char* v)
                               { read_apart.emplace_back (juce::String::fromUTF8 (n), juce::String::fromUTF8 (v)); });
    EXPECT_EQ (read_apart, (SafeXmlReader::Attribute_List{{"z", "1"}, {"a", "<2"}, {"m", ""}}));

    // The values read apart are checked as strictly as any other attribute.
    const char* refused[] = {
        "<Patch><Parameters x=\"1\" x=\"2\"/></Patch>",
        "<Patch><Parameters 1x=\"1\"/></Patch>",
        "<Patch><Parameters x=\"&#xD800;\"/></Patch>",
    };

    // Each fault sits in the Parameters element, the one whose attributes can be left out of the
    // copy. The document must already fail when parsed, before anyone reads those attributes.
    for (const std::string bytes : refused)
    {
        SCOPED_TRACE (bytes);
        const auto r = qdk_app::SafeXmlTree::parse (bytes.data(), bytes.size());
        EXPECT_FALSE (r.ok());
        // After a refusal the root is an empty view, which tests as false.
        EXPECT_FALSE (r.root());
    }
}

TEST (SafeXmlReader, AnElementWithManyAttributesKeepsEveryValueAndItsOrder)
{
    // Values a writer may put in any attribute, the hard ones for a parser in particular.
    const juce::String hard[] = {
        "plain",
        "A & B",
        "say \"hi\"",
        "it's",
        "both \" and '",
        "x<?xml version=\"1.0\"?><a><?x?>b</a>",
        "line\none\ttab",
        juce::String::fromUTF8 ("B\xC3\xA4ss \xE2\x99\xAA"),
        juce::String::repeatedString ("&", 65) + " set after the parse",
        juce::String::repeatedString ("\"'", 40),
        "",
    };
    const int count = 500;

    // JUCE builds this element and writes the text, so the reader meets the framework's own
    // escaping, and the element itself serves as the expected result.
    juce::XmlElement expected ("Entry");
    // 7919 and 500 have no common factor, so the product modulo 500 meets each number from 0 to
    // 499 once: the names start a0, a419, a338. They are distinct, as setAttribute would otherwise
    // overwrite a value, and far from sorted, so a reader that sorted them would be noticed.
    for (int i = 0; i < count; ++i)
        expected.setAttribute ("a" + juce::String ((i * 7919) % count), hard[i % (int) std::size (hard)]);

    juce::XmlElement root ("BrowserDB");
    // The parent takes ownership of the child it is given, so it gets a copy and expected stays
    // usable for the comparison.
    root.addChildElement (new juce::XmlElement (expected));
    root.createNewChildElement ("Small")->setAttribute ("x", "&\"<");
    const auto text = root.toString();

    const auto result = SafeXmlReader::parse (text);
    ASSERT_TRUE (result.ok()) << result.error;
    const auto* entry = result.element->getFirstChildElement();
    ASSERT_EQ (entry->getNumAttributes(), count);
    EXPECT_TRUE (entry->isEquivalentTo (&expected, false)) << "same names, values and order";
    EXPECT_EQ (result.element->getChildByName ("Small")->getStringAttribute ("x"), "&\"<");

    // Many long values full of escapes are read whole too.
    juce::XmlElement heavy ("Entry");
    // Each ampersand is written as an escape of five characters, so the 100 values of 70 make
    // 35000 characters of escapes.
    for (int i = 0; i < 100; ++i)
        heavy.setAttribute ("a" + juce::String (i), juce::String::repeatedString ("&", 70));
    const auto read_whole = SafeXmlReader::parse (heavy.toString());
    ASSERT_TRUE (read_whole.ok()) << read_whole.error;
    EXPECT_TRUE (read_whole.element->isEquivalentTo (&heavy, false));
}

TEST (SafeXmlReader, ALargeElementIsBuiltStraightFromTheDocument)
{
    // A node and a value per attribute and nothing more, as the framework's own parser makes them:
    // no pair of strings per attribute on the way, no text written out to be parsed again.
    const int count = 3000;
    std::string text = "<Patch name=\"P\"><Parameters";
    for (int i = 0; i < count; ++i)
        text += " Section_" + std::to_string (i) + "=\"" + std::to_string (i % 128 + 1) + "\"";
    text += "/><Sysex/></Patch>";

    ASSERT_TRUE (read (text).ok()); // the names are in the string pool from then on

    // Declared outside the block so that the tree outlives the counter and can be checked
    // afterwards, without the checks being counted.
    SafeXmlReader::Result result;
    {
        const vx_test::Thread_Allocation_Counter counter;
        result = read (text);
        // Two allocations for each of 3000 attributes make 6000, and 200 more are left for
        // everything else. A single extra allocation per attribute would bring the count to about
        // 9000 and fail.
        EXPECT_LT (counter.allocations(), 2 * count + 200);
    }

    ASSERT_TRUE (result.ok()) << result.error;
    const auto* values = result.element->getChildByName ("Parameters");
    ASSERT_EQ (values->getNumAttributes(), count);
    EXPECT_EQ (values->getAttributeName (count - 1), "Section_2999");
    // 2999 is 23 * 128 + 55, so the value written for the last attribute is 55 + 1 = 56.
    EXPECT_EQ (values->getStringAttribute ("Section_2999"), "56");
    EXPECT_NE (result.element->getChildByName ("Sysex"), nullptr);
}

TEST (SafeXmlReader, AttributeNamesReachTheStringPoolInItsOrderAndTheirNumberIsBounded)
{
    // Names new to the framework's sorted string pool, spread over elements so that each element's
    // names fall between another's: one large pair, and many small elements (set one by one).
    const auto document = [] (int names)
    {
        // A takes the even numbers and B the odd ones. Pooling all names of A and then those of B
        // would therefore put names of B between others already there.
        std::string text = "<Root><A";
        for (int i = 0; i < names; i += 2)
            text += " interleaved_" + std::to_string (i) + "=\"1\"";
        text += "/><B";
        for (int i = 1; i < names; i += 2)
            text += " interleaved_" + std::to_string (i) + "=\"2\"";
        text += "/>";
        for (int e = 0; e < 40; ++e)
        {
            // Element e takes small_e, small_(e + 40) and so on below 400: ten names each, 400
            // over the 40 elements. The name common appears in all of them but is one name.
            text += "<S common=\"0\"";
            for (int i = e; i < 400; i += 40)
                text += " small_" + std::to_string (i) + "=\"3\"";
            text += "/>";
        }
        return text + "</Root>";
    };

    // Earlier tests may have raised this count, so only the change made by this document matters.
    const auto before = qdk_app::Xml_Attribute_Names::pooled_out_of_order();
    const auto result = read (document (4000));
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_EQ (qdk_app::Xml_Attribute_Names::pooled_out_of_order(), before)
        << "each name pooled after a greater one moves every pool entry after it";

    const auto* b = result.element->getChildByName ("B");
    ASSERT_EQ (b->getNumAttributes(), 2000);
    EXPECT_EQ (b->getAttributeName (0), "interleaved_1") << "document order kept";
    EXPECT_EQ (b->getStringAttribute ("interleaved_3999"), "2");
    // Child 2 is the first S, after A and B. Its attributes are common, small_0 and small_40, so
    // index 2 is small_40.
    EXPECT_EQ (result.element->getChildElement (2)->getAttributeName (2), "small_40");

    // Past the bound the document is refused; at it, read. Repeated names count once.
    const int small_names = 401;
    // The small elements bring 400 names and common, 401 in all, so document (n) has n + 401
    // different names. This call lands exactly on max_distinct, and the next one is a single name
    // over.
    EXPECT_TRUE (read (document ((int) qdk_app::Xml_Attribute_Names::max_distinct - small_names)).ok());
    const auto refused = read (document ((int) qdk_app::Xml_Attribute_Names::max_distinct - small_names + 1));
    EXPECT_FALSE (refused.ok());
    EXPECT_EQ (refused.error, "more than 16384 different attribute names");
}

TEST (SafeXmlReader, TextAroundManyCommentsIsJoinedOnce)
{
    std::string document = "<Notes>";
    for (int i = 0; i < 2000; ++i)
        document += "ab<!-- -->";
    document += "<![CDATA[c]]>d</Notes>";

    const auto result = read (document);
    ASSERT_TRUE (result.ok()) << result.error;
    // The comments leave one joined text in front. The CDATA block is kept as a child of its own,
    // and the d after it is not merged into it.
    ASSERT_EQ (result.element->getNumChildElements(), 3);
    EXPECT_EQ (result.element->getChildElement (0)->getText(), juce::String::repeatedString ("ab", 2000));
    EXPECT_EQ (result.element->getChildElement (1)->getText(), "c");
    EXPECT_EQ (result.element->getChildElement (2)->getText(), "d");
    EXPECT_EQ (result.element->getChildElement (0)->getText(),
               juce::parseXML (document)->getChildElement (0)->getText());
}
} // namespace

namespace
{
using qdk_app::SafeXmlTree;

// Runs each document through both SafeXmlTree and SafeXmlReader. The two must give the same
// verdict, so that a caller can change from one to the other without accepting more or less than
// before.
TEST (SafeXmlTree, RefusesExactlyWhatTheReaderRefuses)
{
    // Past eight attributes repeats are found through a table: names that differ late, and a repeat
    // far from its first.
    std::string many = "<a";
    for (int i = 0; i < 40; ++i)
        many += " name_" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";

    std::string deep;
    // With <= the loop wraps max_depth + 1 times, the smallest depth that has to be refused.
    for (int i = 0; i <= SafeXmlReader::max_depth; ++i)
        deep = "<a>" + deep + "</a>";

    struct Case
    {
        const char* what;
        std::string bytes;
        bool read;
    } cases[] = {
        {"many attributes", many + "/>", true},
        {"many attributes, one repeated", many + " name_3=\"x\"/>", false},
        {"a few, one repeated", "<a b=\"1\" c=\"2\" b=\"3\"/>", false},
        {"character references to valid code points", "<a t=\"&#x263A;&#10;\">&#233;</a>", true},
        {"surrogate reference in an attribute", "<a t=\"&#xD800;\"/>", false},
        {"code point past U+10FFFF in text", "<a>x&#x110000;</a>", false},
        {"surrogate as bytes", "<a>\xed\xa0\x80</a>", false},
        {"name the framework writes but cannot read back",
         "<a d\xef\xbb\xbf"
         "e=\"1\"/>",
         false},
        {"attribute name starting with a digit", "<a 1x=\"1\"/>", false},
        {"two top-level elements", "<a/><b/>", false},
        {"nested past the cap", deep, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // All the signs must agree for one input: ok(), an empty error and a valid root from the
        // tree, and ok() from the reader.
        const auto document = SafeXmlTree::parse (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (document.ok(), c.read) << document.error();
        EXPECT_EQ (document.error().isEmpty(), c.read);
        EXPECT_EQ (document.root().is_valid(), c.read);
        EXPECT_EQ (read (c.bytes).ok(), c.read);
    }
}

TEST (SafeXmlTree, AViewReadsAsTheFrameworksElementReads)
{
    const std::string text =
        "<Root><!--c--><PATCH name=\"A &amp; B\" n=\" 42x\" neg=\"-3\" big=\"99999999999\">x<!--c-->"
        "y<Parameters a=\"1\" b=\"&lt;2\"/><Sysex><Data start=\"3\"/></Sysex></PATCH></Root>";
    const auto document = SafeXmlTree::parse (text.data(), text.size());
    ASSERT_TRUE (document.ok()) << document.error();
    const auto theirs = juce::parseXML (juce::String::fromUTF8 (text.c_str()));
    ASSERT_NE (theirs, nullptr);
    // Borrowed from theirs, which owns the tree and has to outlive this pointer.
    const auto* their_patch = theirs->getFirstChildElement();

    const auto root = document.root();
    EXPECT_STREQ (root.tag(), "Root");
    // The comment in front is passed over: PATCH is the first element under Root and has no
    // sibling.
    const auto patch = root.first_child_element();
    EXPECT_TRUE (patch.has_tag_name ("Patch")); // ignoring case, as the framework's hasTagName
    EXPECT_FALSE (patch.next_sibling_element());
    EXPECT_EQ (patch.string_attribute ("name"), their_patch->getStringAttribute ("name"));
    EXPECT_EQ (patch.string_attribute ("none", "fallback"), "fallback");

    // The expected numbers come from JUCE and are not written here. The names cover a leading
    // space with trailing letters, a negative number, one too large for int, and a missing
    // attribute, for which the default 9 is passed.
    for (const auto* name : {"n", "neg", "big", "none"})
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (patch.has_attribute (name), their_patch->hasAttribute (name));
        EXPECT_EQ (patch.int_attribute (name, 9), their_patch->getIntAttribute (name, 9));
    }

    EXPECT_EQ (patch.text(), "xy"); // joined around the comment
    // The search looks at tags, and a text child has none, so the text xy is not found by its
    // content.
    EXPECT_FALSE (patch.child_ignoring_case ("XY"));

    // Asked for in lower case, the element is found although its tag is Parameters.
    const auto stored = patch.child_ignoring_case ("parameters");
    SafeXmlReader::Attribute_List attributes;
    stored.for_each_attribute ([&] (const char* n, const char* v)
                               { attributes.emplace_back (juce::String::fromUTF8 (n), juce::String::fromUTF8 (v)); });
    EXPECT_EQ (attributes, (SafeXmlReader::Attribute_List{{"a", "1"}, {"b", "<2"}}));

    // The framework's copy: whole, or with the stored values left to the view.
    const auto whole = qdk_app::to_xml_element (patch);
    ASSERT_NE (whole, nullptr);
    EXPECT_TRUE (whole->isEquivalentTo (their_patch, false));

    const auto bare = qdk_app::to_xml_element (patch, stored);
    ASSERT_NE (bare, nullptr);
    // A copy of the framework's element with only the attributes of Parameters removed, so bare
    // has to match it in everything else, nested Data included.
    juce::XmlElement expected (*their_patch);
    expected.getChildByName ("Parameters")->removeAllAttributes();
    EXPECT_TRUE (bare->isEquivalentTo (&expected, false));
    // An empty view gives a null pointer, not an element without a name.
    EXPECT_EQ (qdk_app::to_xml_element ({}), nullptr);
}
} // namespace
