// CommandLineFuzzer.cpp - arbitrary command-line texts through the splitter and every
// option. A refused option ends in an error box, which here stops the option instead of
// the process. Demo files are looked for under the scratch folder (so none are found:
// the numbered-file cases are the unit tests').
#include "framework/app/OrvoAppBase.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct Refused {};

class FuzzApp : public Orvo::OrvoAppBase {
public:
    void ShowErrorBoxA(const std::string&) override { throw Refused(); }
    void ApplyCommandLineParam(const std::string& name, const std::string& value) override {
        if (name == "-crash") return;  // a deliberate fault
        try {
            OrvoAppBase::ApplyCommandLineParam(name, value);
        } catch (const Refused&) {
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzApp app;
    app.mDemoFilePrefix = Fuzz::ScratchFolder() + "/orvoapp";
    app.SplitCommandLine(std::string(reinterpret_cast<const char*>(data), size));
    // An input may ask for a recording, to the default name in the working directory or
    // to any path it gives; the app would write that file when it is destroyed at exit.
    app.mRecordingDemo = false;
    return 0;
}
