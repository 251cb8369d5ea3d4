#include <gmock/gmock.h>
#include <juce_events/juce_events.h>

#include "platform/BareDisplaySupport.h"

// One message manager for the whole test program, owned by the main thread, which is the
// message thread for every test.
int main (int argc, char** argv)
{
    ::testing::InitGoogleMock (&argc, argv);
    qdk_platform::prepare_bare_display();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
