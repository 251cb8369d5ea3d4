/*
 * Checks the PreFX panel in its pre and post forms: the names, ranges, choice boxes and labels its
 * five knobs take on with an effect type, its layout and its preset list. The EffectPanels tests
 * build a panel on a Section_Road, write the type parameter and read back what the controls
 * became. The EffectPanelsRoad test fetches random patches instead and compares the bytes a turned
 * knob sends. Both reach the controls by index. The panel has to exist before the type is written,
 * and it is laid out again before bounds or pictures are read.
 */
#include "editions/zorva/panels/PreFX.h"

#include "gui/controls/LabeledControl.h"
#include "EditionPanelFixture.h"
#include "editions/zorva/Parameters.h"
#include "gui/panels/SectionRoad.h"
#include "support/PictureChecks.h"

#include <gtest/gtest.h>

namespace
{
using qdk_vx::Zorva::PreFX;
namespace Fx = qdk_vx::Zorva::tables::Fx_Type;

// What one knob should look like under one type. Choices and labels exclude each other in the
// table: Mono/Stereo has 2 choices and no labels, Sampling has 16 labels and no choices. Where
// either is set it counts the range's values, so 0 to 984 needs 985 labels.
struct Knob
{
    // Expected both as the caption and as the slider's own name, and used to ask
    // build_value_labels for the unit.
    const char* name;
    int lo, hi;
    int choices; // entries of the choice box, 0 for a dial
    int labels;  // value texts, 0 for plain numbers
};

/** The five knobs of each type as the panel shows them: names, ranges, choice boxes, labels. */
struct Type_Row
{
    // Written to the type parameter as it stands. The rows cover the types that have knobs; bypass
    // has a test of its own.
    int type;
    const char* presets; // the preset list, entries joined by ","
    // In parameter order: knobs[0] belongs to param1 and knobs[4] to param5.
    Knob knobs[5];
};

// clang-format off
const Type_Row type_rows[] = {
    {Fx::chorus, "Chorus 1,Chorus 2,Chorus 3",
     {{"Rate", 0, 1024, 0, 1025}, {"Depth", 0, 1024, 0, 0}, {"Offset", -180, 180, 0, 0}, {"Feedback", -63, 63, 0, 0},
      {"Mono/Stereo", 0, 1, 2, 0}}},
    {Fx::flanger, "Flanger 1,Flanger 2,Flanger 3",
     {{"Rate", 0, 1024, 0, 1025}, {"Depth", 0, 1024, 0, 0}, {"Offset", -180, 180, 0, 0}, {"Feedback", -63, 63, 0, 0},
      {"Mono/Stereo", 0, 1, 2, 0}}},
    {Fx::rotary, "Rotary 1,Rotary 2,Rotary 3",
     {{"Lo-Speed", 0, 1024, 0, 1025}, {"Hi-Speed", 0, 1024, 0, 1025}, {"Lo-Depth", 0, 127, 0, 0},
      {"Hi-Depth", 0, 127, 0, 0}, {"Low/High", -63, 63, 0, 0}}},
    {Fx::phaser, "Phaser 1,Phaser 2,Phaser 3",
     {{"Rate", 0, 1024, 0, 1025}, {"Feedback", -630, 630, 0, 0}, {"Depth", 0, 127, 0, 0}, {"Phase", 0, 127, 0, 0},
      {"Offset", -180, 180, 0, 0}}},
    {Fx::lo_fi, "Lo-Fi 1,Lo-Fi 2",
     {{"Cutoff", 0, 1024, 0, 1025}, {"Res", 10, 120, 0, 0}, {"Filter Type", 0, 5, 6, 0}, {"Output", -6, 36, 0, 0},
      {"Sampling", 0, 15, 0, 16}}},
    {Fx::tremelo, "Tremelo 1,Tremelo 2,Tremelo 3",
     {{"Rate", 0, 1024, 0, 1025}, {"Depth", 0, 1024, 0, 0}, {"LFO Shape", 0, 1, 2, 0}, {"Phase", -180, 180, 0, 0},
      {"Pitch Mod", 0, 127, 0, 0}}},
    {Fx::eq, "Flat,Low Boost,Bass Cut,High Cut,Smile,Lo-Fi,Warm",
     {{"Lo Gain", -360, 240, 0, 0}, {"Hi Gain", -360, 240, 0, 0}, {"Mid Gain", -360, 240, 0, 0},
      {"Crossover Lo", 0, 984, 0, 985}, {"Crossover Hi", 0, 968, 0, 969}}},
    {Fx::compress, "Off,BPM Duck,Tap,Mod In 1,Mod In 2,Lo-Fi,Warm",
     {{"Ratio", 10, 200, 0, 0}, {"Thresh", -640, 0, 0, 0}, {"Attack", 1, 400, 0, 0}, {"Release", 5, 560, 0, 0},
      {"Output", 0, 512, 0, 0}}},
    {Fx::distort, "Drive 1,Drive 2,Drive 3",
     {{"Drive", 0, 1280, 0, 0}, {"Tone", -640, 640, 0, 0}, {"Asym", 0, 128, 0, 0}, {"Curve", 0, 128, 0, 0},
      {"Output", -360, 240, 0, 0}}},
};
// clang-format on

struct EffectPanels : ::testing::Test
{
    // Builds the panel on the fixture's owner: true gives the one under /fx/pre, false the one
    // under /fx/post. The size is set here because bounds and pictures mean nothing on an empty
    // component.
    std::unique_ptr<PreFX> make (bool pre)
    {
        auto fx = std::make_unique<PreFX> (owner, pre);
        fx->setSize (600, 160);
        return fx;
    }

    // Finds a parameter by its full path in the set the panel follows, so a value written through
    // the result also reaches the panel's controls.
    qdk_midi::Parameter& param (const juce::String& name)
    {
        auto* p = road.set.find_param (name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    // k counts from 0, so knob (fx, 0) is the control of param1. The five knobs stand side by side
    // in controls from first_knob_index on, and the cast relies on those places holding
    // LabelSliders.
    static qdk_gui::LabelSlider& knob (PreFX& fx, int k)
    {
        return *dynamic_cast<qdk_gui::LabelSlider*> (fx.controls[PreFX::first_knob_index + k]);
    }

    static qdk_gui::MultiCombo& presets (PreFX& fx)
    {
        return *dynamic_cast<qdk_gui::MultiCombo*> (fx.get_combo (PreFX::preset_index));
    }

    // Reads the texts by position, not by item id, so the result compares directly with a token
    // list and a wrong order fails too.
    static juce::StringArray items (juce::ComboBox& box)
    {
        juce::StringArray list;
        for (int i = 0; i < box.getNumItems(); ++i)
            list.add (box.getItemText (i));
        return list;
    }

    // Declared before owner, which is built from road.app: members are constructed in this order
    // and destroyed in the reverse one, so the app outlives the owner.
    vx_test::Section_Road road;
    vx_test::Fake_Owner owner{road.app};
};
} // namespace

TEST_F (EffectPanels, EveryTypeNamesRangesAndLabelsItsKnobsFromTheParameters)
{
    auto fx = make (true);
    // The loop below addresses controls by fixed index; with another count those indices could
    // mean other controls, so the test stops here.
    ASSERT_EQ (fx->controls.size(), PreFX::expected_controls);

    for (const auto& row : type_rows)
    {
        ASSERT_TRUE (param ("/fx/pre/type").set_val (row.type));
        SCOPED_TRACE (row.type);

        // Compress is the one type in the table that swaps the preset box for the sidechain box.
        // Its preset list is still filled while hidden, and the check of the items below holds it
        // to the seven names of its row.
        EXPECT_EQ (fx->controls[PreFX::preset_index]->isVisible(), row.type != Fx::compress);
        EXPECT_EQ (fx->controls[PreFX::sidechain_index]->isVisible(), row.type == Fx::compress);
        EXPECT_EQ (items (presets (*fx)), juce::StringArray::fromTokens (row.presets, ",", ""));
        // Nothing in this test writes the preset parameter, so after a change of type the box
        // should stand on the new list's first entry.
        EXPECT_EQ (presets (*fx).getText(), items (presets (*fx))[0]);

        for (int k = 0; k < PreFX::knob_count; ++k)
        {
            const auto& want = row.knobs[k];
            auto& labelled = knob (*fx, k);
            auto& slider = labelled.get_slider_ref();
            // Parameters count from 1 and knobs from 0: k = 4 reads /fx/pre/param5.
            const auto& p = param ("/fx/pre/param" + juce::String (k + 1));
            SCOPED_TRACE (want.name);

            EXPECT_TRUE (labelled.isVisible());
            EXPECT_EQ (labelled.caption.getText(), want.name);
            EXPECT_EQ (slider.getName(), want.name);

            // One source: the knob's range is its parameter's, and both are the instrument's.
            EXPECT_EQ (slider.getMinimum(), want.lo);
            EXPECT_EQ (slider.getMaximum(), want.hi);
            EXPECT_EQ (p.midi.min, want.lo);
            EXPECT_EQ (p.midi.max, want.hi);
            // One step of the knob is one whole parameter value, so a knob of 0 to 984 has exactly
            // the 985 positions its labels name.
            EXPECT_EQ (slider.getInterval(), 1.0);
            EXPECT_EQ (slider.flag, p.midi.bipolar.load());

            // A knob is shown either as a choice box or as a dial, and the two flags must agree on
            // which; a slider that shows its box must not be drawn as a dial as well.
            EXPECT_EQ (slider.choice_combo_shown(), want.choices > 0);
            EXPECT_EQ (slider.draw_with_look_and_feel, want.choices == 0);
            if (want.choices > 0)
            {
                EXPECT_EQ (slider.choice_combo->getNumItems(), want.choices);
                EXPECT_EQ (slider.value_names.size(), want.choices);
                // Checks the table itself: choices count from value 0, so six filter types end at
                // value 5.
                EXPECT_EQ (want.hi, want.choices - 1);
            }
            else
            {
                // A dial without labels expects 0 here, which also shows that old texts were
                // dropped, as when flanger's two Mono/Stereo names give way to rotary's Low/High.
                EXPECT_EQ (slider.value_names.size(), want.labels);
            }

            // A labelled knob's unit is the one its parameter keeps, so a refetch cannot drop it.
            const auto suffix = PreFX::build_value_labels (want.name, row.type).suffix;
            // An empty suffix makes no demand on the parameter's unit, so those knobs are passed
            // over.
            if (suffix.isNotEmpty())
            {
                EXPECT_EQ (p.get_unit_text(), suffix);
            }
        }

        EXPECT_TRUE (fx->controls[PreFX::dry_wet_index]->isVisible());
    }
}

TEST_F (EffectPanels, KnobTextsOfLoFiCompressAndEq)
{
    auto fx = make (true);
    // Asks the slider how it would write a value, without moving it. The answer follows the type
    // set last, so one helper serves the three types below.
    auto text = [&] (int k, double v) { return knob (*fx, k).get_slider_ref().getTextFromValue (v); };

    param ("/fx/pre/type").set_val (Fx::lo_fi);
    EXPECT_EQ (text (0, 0), "160 Hz");
    EXPECT_EQ (text (0, 1024), "20000 Hz");
    // Index 7 is the eighth of the 16 sampling labels, while the 36 below has no label list and is
    // written as the number with its unit.
    EXPECT_EQ (text (4, 7), "5513 Hz");
    EXPECT_EQ (text (3, 36), "36 dB");
    EXPECT_EQ (knob (*fx, 2).get_slider_ref().choice_combo->getItemText (5), "Lo");

    param ("/fx/pre/type").set_val (Fx::compress);
    EXPECT_EQ (text (4, 512), "512");
    EXPECT_EQ (text (2, 400), "400 ms");

    param ("/fx/pre/type").set_val (Fx::eq);
    // The two crossovers end at different values: 984 is the last of 985 labels, 968 the last of
    // 969.
    EXPECT_EQ (text (3, 0), "32 Hz");
    EXPECT_EQ (text (3, 984), "2000 Hz");
    EXPECT_EQ (text (4, 968), "16000 Hz");
}

TEST_F (EffectPanels, BypassAndTypesThatAreNone)
{
    auto fx = make (true);

    // Bypass hides the knobs and both boxes, but the type selector has to stay, or the panel would
    // offer no way back to an effect.
    param ("/fx/pre/type").set_val (Fx::bypass);
    EXPECT_FALSE (fx->controls[PreFX::preset_index]->isVisible());
    EXPECT_FALSE (fx->controls[PreFX::sidechain_index]->isVisible());
    for (int k = 0; k < PreFX::knob_count; ++k)
        EXPECT_FALSE (knob (*fx, k).isVisible()) << k;
    EXPECT_TRUE (fx->controls[PreFX::type_index]->isVisible());
    EXPECT_TRUE (fx->controls[PreFX::dry_wet_index]->isVisible());

    // A number that is no type: knobs without names or labels, an empty preset list.
    for (int bad : {10, -1, qdk_midi::unset_value})
    {
        // Handed straight to the panel, since the type parameter itself ranges from 0 to 9. Unlike
        // bypass, such a number leaves the knobs and the empty preset box visible.
        fx->type_changed (bad);
        SCOPED_TRACE (bad);
        EXPECT_TRUE (fx->controls[PreFX::preset_index]->isVisible());
        EXPECT_EQ (presets (*fx).getNumItems(), 0);
        EXPECT_FALSE (fx->controls[PreFX::sidechain_index]->isVisible());

        for (int k = 0; k < PreFX::knob_count; ++k)
        {
            auto& slider = knob (*fx, k).get_slider_ref();
            EXPECT_TRUE (knob (*fx, k).isVisible());
            EXPECT_EQ (knob (*fx, k).caption.getText(), "");
            EXPECT_TRUE (slider.value_names.isEmpty());
            EXPECT_EQ (slider.getMaximum(), 1024);
        }
    }

    // The next type restores everything.
    param ("/fx/pre/type").set_val (Fx::chorus);
    // A named first knob and three presets show that the nameless state above leaves nothing
    // behind.
    EXPECT_EQ (knob (*fx, 0).caption.getText(), "Rate");
    EXPECT_EQ (presets (*fx).getNumItems(), 3);
}

TEST_F (EffectPanels, ABypassedEffectSaysSoWhereItsKnobsStand)
{
    for (const bool pre : {true, false})
    {
        SCOPED_TRACE (pre ? "pre" : "post");
        auto fx = make (pre);
        const juce::String type = pre ? "/fx/pre/type" : "/fx/post/type";

        // The knobs' place is not left as an empty band: the note's letters stand out of its
        // middle, between the type selector and the dry/wet knob at its corners.
        param (type).set_val (Fx::bypass);
        // Lays the panel out for the present type before knob_area is read and the picture is
        // taken.
        fx->resized();
        const auto area = fx->knob_area();
        ASSERT_FALSE (area.isEmpty());
        // Half the width and 30 pixels of height around the centre keep the corner controls out of
        // the measurement, so the ink found there belongs to the note.
        const auto middle = area.withSizeKeepingCentre (area.getWidth() / 2, 30);
        const auto picture = vx_test::picture_of (*fx);
        EXPECT_GE (vx_test::ink_height (picture, middle), 12);

        // An effect shows its knobs and no note.
        param (type).set_val (Fx::chorus);
        fx->resized();
        const auto note = middle;
        for (int k = 0; k < PreFX::knob_count; ++k)
            EXPECT_TRUE (knob (*fx, k).isVisible());
        // Calling paint directly draws the section without its child components. With the knobs in
        // the picture, their own ink would hide a note that had stayed.
        juce::Image alone (juce::Image::ARGB, fx->getWidth(), fx->getHeight(), true);
        {
            juce::Graphics g (alone);
            g.fillAll (juce::Colours::black);
            fx->paint (g);
        }
        EXPECT_EQ (vx_test::ink_height (alone, note), 0) << "the section alone, without its knobs, draws nothing there";
    }
}

TEST_F (EffectPanels, ChoiceBoxGivesWayToADial)
{
    auto fx = make (true);
    // The same slider serves Mono/Stereo under chorus and Offset under phaser, so the reference
    // stays good across the switch and shows what the choice box leaves over.
    auto& slider = knob (*fx, 4).get_slider_ref();
    const auto takes_clicks = [&slider]
    {
        // JUCE reports two flags, one for the component and one for its children; the slider's own
        // is the one wanted here.
        bool self = false, children = false;
        slider.getInterceptsMouseClicks (self, children);
        return self;
    };

    param ("/fx/pre/type").set_val (Fx::chorus);
    // If the box had not been shown, the checks after the switch would pass without proving
    // anything.
    ASSERT_TRUE (slider.choice_combo_shown());
    EXPECT_FALSE (takes_clicks());

    param ("/fx/pre/type").set_val (Fx::phaser);
    EXPECT_FALSE (slider.choice_combo_shown());
    EXPECT_FALSE (slider.choice_combo->isVisible());
    // What the box brought has to go: the items are emptied, the width returns to -1, and the
    // slider takes clicks and draws itself again.
    EXPECT_TRUE (slider.choice_items.isEmpty());
    EXPECT_EQ (slider.choice_width, -1);
    EXPECT_TRUE (takes_clicks());
    EXPECT_TRUE (slider.draw_with_look_and_feel);
    EXPECT_EQ (slider.getMinimum(), -180);
    EXPECT_EQ (slider.getMaximum(), 180);
    EXPECT_EQ (knob (*fx, 4).caption.getText(), "Offset");
}

TEST_F (EffectPanels, PreAndPostAreTwoSectionsOfTheirOwn)
{
    auto pre = make (true);
    auto post = make (false);

    EXPECT_EQ (pre->prefix, "/fx/pre");
    EXPECT_EQ (pre->title, "Pre FX");
    // 22 and 23 are also the group_order of the pre and post rows in the parameter table.
    EXPECT_EQ (pre->section_id, 22);
    EXPECT_EQ (post->prefix, "/fx/post");
    EXPECT_EQ (post->title, "Post FX");
    EXPECT_EQ (post->section_id, 23);

    // Post is set first and pre second, so a panel listening to the wrong slot would lose its
    // names to the later write.
    param ("/fx/post/type").set_val (Fx::eq);
    param ("/fx/pre/type").set_val (Fx::distort);
    EXPECT_EQ (knob (*post, 0).caption.getText(), "Lo Gain");
    EXPECT_EQ (knob (*pre, 0).caption.getText(), "Drive");
    // param4 under eq is Crossover Lo, 0 to 984; under distort it is Curve, which ends at 128.
    EXPECT_EQ (param ("/fx/post/param4").midi.max, 984);
    EXPECT_EQ (knob (*post, 3).get_slider_ref().getMaximum(), 984);
}

TEST_F (EffectPanels, TwoRowsWithTheSidechainInThePresetsPlace)
{
    auto fx = make (true);
    // Compress brings up the sidechain box, whose place is compared at the end. The preset box is
    // hidden then but still has bounds to measure.
    param ("/fx/pre/type").set_val (Fx::compress);
    fx->resized();

    auto bounds = [&] (int i) { return fx->controls[i]->getBounds(); };

    // Top row: type, preset, knob 1, knob 2; bottom row: knob 3, knob 4, knob 5, dry/wet.
    const int top[] = {PreFX::type_index, PreFX::preset_index, 2, 3};
    // The plain numbers 2 to 6 in both rows are the five knobs' places in controls.
    const int bottom[] = {4, 5, 6, PreFX::dry_wet_index};

    for (int column = 0; column < 4; ++column)
    {
        SCOPED_TRACE (column);
        // Combos keep 3 pixels to their sides, knobs 2.
        EXPECT_NEAR (bounds (top[column]).getCentreX(), bounds (bottom[column]).getCentreX(), 1);
        // Rows, and neighbours in the top row, may touch but not overlap, so equal edges pass.
        EXPECT_LE (bounds (top[column]).getBottom(), bounds (bottom[column]).getY());
        if (column > 0)
        {
            EXPECT_GE (bounds (top[column]).getX(), bounds (top[column - 1]).getRight());
        }
    }

    // The combos keep a selector's height at the top of their cells, level with the knobs beside
    // them, instead of stretching into tall boxes.
    for (int combo : {PreFX::type_index, PreFX::preset_index})
    {
        EXPECT_EQ (bounds (combo).getHeight(), qdk_gui::UIComponent_Section::selector_height (*fx->controls[combo]));
        EXPECT_EQ (bounds (combo).getY(), bounds (2).getY());
    }
    // The two boxes are not shown together, which is why they can share one rectangle.
    EXPECT_EQ (bounds (PreFX::sidechain_index), bounds (PreFX::preset_index));
}

TEST_F (EffectPanels, PresetListStartsOnThePatchsPreset)
{
    // A new type with the same preset number delivers no preset change: the list itself must
    // show the patch's preset.
    auto fx = make (true);
    param ("/fx/pre/type").set_val (Fx::chorus);
    // Preset numbers count from 0, so 2 is the third entry: Chorus 3 now, Phaser 3 after the
    // switch.
    ASSERT_TRUE (param ("/fx/pre/preset").set_val (2));

    param ("/fx/pre/type").set_val (Fx::phaser);
    EXPECT_EQ (presets (*fx).getText(), "Phaser 3");

    // A number past the new list selects nothing: the box shows the number, and the patch keeps it.
    ASSERT_TRUE (param ("/fx/pre/preset").set_val (5));
    param ("/fx/pre/type").set_val (Fx::lo_fi);
    // JUCE's combo box returns id 0 when nothing is selected. Lo-Fi has two presets, so number 5
    // finds no entry and is shown counted from 1, as Preset 6.
    EXPECT_EQ (presets (*fx).getSelectedId(), 0);
    EXPECT_EQ (presets (*fx).getTextWhenNothingSelected(), "Preset 6");
    EXPECT_EQ (param ("/fx/pre/preset").get_value(), 5);

    // The same after a refresh of the controls, as after a fetch; a listed number shows its name.
    road.set.refresh_controls (false);
    EXPECT_EQ (presets (*fx).getTextWhenNothingSelected(), "Preset 6");
    ASSERT_TRUE (param ("/fx/pre/preset").set_val (1));
    road.set.refresh_controls (false);
    EXPECT_EQ (presets (*fx).getText(), "Lo-Fi 2");
}

//==============================================================================
namespace
{
class EffectPanelsRoad : public vx_test::Edition_Panel_Test
{
protected:
    /** The first seed from `from` whose patch has a pre-effect type other than those given. */
    int seed_with_type_other_than (std::initializer_list<int> types, int from = 1)
    {
        for (int seed = from; seed < from + 50; ++seed)
        {
            // The type is read from a patch built here, ahead of the fetch with the same seed, so
            // the test relies on one seed giving one patch.
            vx_test::Random_Patch patch (&z->app.settings, seed);
            const int type = patch.set.find_param ("/fx/pre/type")->get_value();
            if (std::find (types.begin(), types.end(), type) == types.end())
                return seed;
        }
        // No seed fitted. The callers ask for a result above 0, which tells this apart from a
        // seed, as those start at 1.
        return -1;
    }

    // Compares the five knobs with the parameters of whatever type the set holds now, so it works
    // after a fetch without being told the type.
    void expect_knobs_show_the_patch (PreFX& fx)
    {
        const int type = param ("/fx/pre/type").get_value();
        const auto names = qdk_vx::Zorva::Parameters::fx_param_names (type);
        // Bypass has no knob names and would stop here, hence the seeds chosen below leave it out.
        ASSERT_EQ (names.size(), PreFX::knob_count);

        for (int k = 0; k < PreFX::knob_count; ++k)
        {
            auto& labelled = *dynamic_cast<qdk_gui::LabelSlider*> (fx.controls[PreFX::first_knob_index + k]);
            const auto& p = param ("/fx/pre/param" + juce::String (k + 1));
            SCOPED_TRACE (names[k]);
            EXPECT_EQ (labelled.caption.getText(), names[k]);
            EXPECT_EQ (labelled.get_slider_ref().getMinimum(), p.midi.min);
            EXPECT_EQ (labelled.get_slider_ref().getMaximum(), p.midi.max);
            EXPECT_EQ ((int) labelled.get_slider_ref().getValue(), p.get_value());
        }
    }
};
} // namespace

TEST_F (EffectPanelsRoad, AFetchedTypeRelabelsTheKnobsAndATurnedKnobSendsItsBytes)
{
    auto fx = make_panel<PreFX> (600, 160, true);

    const int first = seed_with_type_other_than ({Fx::bypass});
    ASSERT_GT (first, 0);
    ASSERT_TRUE (fetch_random_patch (first));
    // Kept now, since the second fetch overwrites the parameter.
    const int first_type = param ("/fx/pre/type").get_value();
    expect_knobs_show_the_patch (*fx);

    // The instrument's patch has another type: the fetch relabels and re-ranges the knobs.
    const int second = seed_with_type_other_than ({Fx::bypass, first_type}, first + 1);
    ASSERT_GT (second, 0);
    ASSERT_TRUE (fetch_random_patch (second));
    ASSERT_NE (param ("/fx/pre/type").get_value(), first_type);
    // Another type is not proof enough: chorus and flanger show the same five names, and between
    // them a panel that failed to relabel would go unnoticed.
    ASSERT_NE (qdk_vx::Zorva::Parameters::fx_param_names (param ("/fx/pre/type").get_value()),
               qdk_vx::Zorva::Parameters::fx_param_names (first_type));
    expect_knobs_show_the_patch (*fx);

    // Turning a knob sends exactly its NRPN.
    auto& knob = dynamic_cast<qdk_gui::LabelSlider*> (fx->controls[PreFX::first_knob_index + 1])->get_slider_ref();
    const auto& p = param ("/fx/pre/param2");
    // Picks an end of the range that differs from the present value, so the knob really moves:
    // with 0 to 1024, a knob at 1024 goes to 0 and one at 300 goes to 1024.
    const int moved = p.get_value() == p.midi.max ? p.midi.min.load() : p.midi.max.load();
    // Drops what the fetches left, because the comparison below is with the complete bytes
    // received.
    clear_received();
    // The synchronous notification runs the slider's listeners before setValue returns; settle()
    // then comes before the bytes are read.
    knob.setValue (moved, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (param ("/fx/pre/param2").get_value(), moved);
    EXPECT_EQ (received_bytes(), nrpn_bytes (p, moved));
}
