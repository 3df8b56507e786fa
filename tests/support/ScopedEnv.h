// ScopedEnv.h - environment settings changed for one scope and put back as they were when
// it ends, also when an assertion ends the test early.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv() {
        for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
            if (it->had) {
                setenv(it->name.c_str(), it->value.c_str(), 1);
            } else {
                unsetenv(it->name.c_str());
            }
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Sets a variable for the scope; null unsets it.
    void Set(const char* name, const char* value) {
        const char* before = std::getenv(name);
        mSaved.push_back(Saved{name, before != nullptr, before != nullptr ? before : ""});
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    void Set(const char* name, const std::string& value) { Set(name, value.c_str()); }

private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> mSaved;
};
