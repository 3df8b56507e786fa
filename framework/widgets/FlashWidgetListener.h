// FlashWidgetListener.h - what a movie widget tells its owner: the movie ended, and the
// commands the movie sends.
#pragma once

#include <string>

namespace Orvo {

class FlashWidgetListener {
public:
    virtual void FlashMovieEnded(int /*id*/) {}
    virtual void FlashCommand(int /*id*/, const std::string& /*command*/, const std::string& /*args*/) {}

protected:
    ~FlashWidgetListener() = default;
};

}  // namespace Orvo
