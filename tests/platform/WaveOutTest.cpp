/*
 * Tests the mixer calls that expose the wave-output volume. VolumeControl opens mixer 0 in its
 * constructor, finds the wave-out line by component type, fetches that line's volume control by
 * type, and closes the mixer in its destructor. Transfer then reads or writes the control's one
 * unsigned value. A written value above 65535 reads back as 65535, and GetWaveOutGain follows the
 * stored value divided by 65535. A second test checks that device 1, an unknown line type and an
 * already closed handle are refused.
 */
#include <gtest/gtest.h>

#include "platform/WaveOut.h"

namespace {

using namespace win32;

// The sequence a caller runs: open mixer 0, find the wave-output line, its volume control,
// then read or write one uniform unsigned value.
struct VolumeControl {
    // The constructor fills the mixer handle and the volume control record; Transfer needs the
    // control's dwControlID.
    HMIXER mixer = nullptr;
    MIXERCONTROLA control{};

    VolumeControl() {
        EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
        MIXERLINEA line{};
        line.cbStruct = sizeof(line);
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
        // The mixer calls take an HMIXEROBJ, which Object produces by casting the opened handle.
        EXPECT_EQ(mixerGetLineInfoA(Object(), &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
        MIXERLINECONTROLSA controls{};
        controls.cbStruct = sizeof(controls);
        controls.dwLineID = line.dwLineID;
        controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
        controls.cControls = 1;
        controls.cbmxctrl = sizeof(control);
        controls.pamxctrl = &control;
        EXPECT_EQ(mixerGetLineControlsA(Object(), &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
        EXPECT_EQ(control.dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
    }
    ~VolumeControl() { EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR); }

    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(mixer); }

    // value is read and written. A write sends it and a read overwrites it. Either way value ends
    // up holding item.dwValue after the call, even when the call fails.
    MMRESULT Transfer(DWORD& value, bool write) {
        MIXERCONTROLDETAILS_UNSIGNED item{value};
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof(details);
        details.dwControlID = control.dwControlID;
        details.cChannels = 1;
        details.cbDetails = sizeof(item);
        details.paDetails = &item;
        const MMRESULT result = write ? mixerSetControlDetails(Object(), &details, MIXER_SETCONTROLDETAILSF_VALUE)
                                      : mixerGetControlDetailsA(Object(), &details, MIXER_GETCONTROLDETAILSF_VALUE);
        value = item.dwValue;
        return result;
    }
};

TEST(WaveOutTest, VolumeStartsFullAndIsTheMasterGain) {
    VolumeControl volume;
    DWORD value = 0;
    ASSERT_EQ(volume.Transfer(value, false), MMSYSERR_NOERROR);
    EXPECT_EQ(value, 65535u);
    EXPECT_EQ(GetWaveOutGain(), 1.0);

    struct Case {
        DWORD written, read;
    } cases[] = {{0, 0}, {32767, 32767}, {70000, 65535}, {65535, 65535}};
    for (const Case& c : cases) {
        DWORD written = c.written;
        ASSERT_EQ(volume.Transfer(written, true), MMSYSERR_NOERROR);
        DWORD read = 0;
        ASSERT_EQ(volume.Transfer(read, false), MMSYSERR_NOERROR);
        EXPECT_EQ(read, c.read) << c.written;
        EXPECT_DOUBLE_EQ(GetWaveOutGain(), c.read / 65535.0) << c.written;
    }
}

TEST(WaveOutTest, RefusesOtherDevicesLinesAndClosedHandles) {
    HMIXER mixer = nullptr;
    EXPECT_EQ(mixerOpen(&mixer, 1, 0, 0, 0), MMSYSERR_BADDEVICEID);
    // A refused open leaves the handle null.
    EXPECT_EQ(mixer, nullptr);
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = 0x1003;  // a microphone source
    EXPECT_EQ(mixerGetLineInfoA(nullptr, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MIXERR_INVALLINE);
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    // With a null handle, a wave-out line query succeeds while the unknown type is refused.
    EXPECT_EQ(mixerGetLineInfoA(nullptr, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
    // Closing the same handle a second time fails, and so does a line query made with it.
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_COMPONENTTYPE),
              MMSYSERR_INVALHANDLE);
}

}  // namespace
