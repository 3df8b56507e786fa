// BoxCapture.h - answers message boxes in tests and keeps each one's caption and text.
#pragma once

#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace Orvo {

// Boxes are answered with their default result and kept as "caption|text".
class BoxCapture {
public:
    BoxCapture() {
        mPrevious = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& request) {
            mBoxes.push_back(request.caption + "|" + request.text);
            return platform::DefaultAnswer(request);
        });
    }
    ~BoxCapture() { platform::SetMessageBoxHandler(mPrevious); }
    BoxCapture(const BoxCapture&) = delete;
    BoxCapture& operator=(const BoxCapture&) = delete;

    std::vector<std::string> mBoxes;

private:
    platform::MessageBoxHandler mPrevious;
};

}  // namespace Orvo
