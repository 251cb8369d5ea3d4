#pragma once

#include "editions/zorva/PatchImageFixture.h"
#include "editions/zorva/ZorvaWiring.h"

#include <memory>

namespace vx_test
{
/** The edition's own SysEx processor under the whole table, with patch services over it. */
class Zorva_Wired_Set : public TempHome, protected Zorva_Wiring
{
protected:
    void TearDown() override
    {
        unwire();
        TempHome::TearDown();
    }
};
} // namespace vx_test
