#pragma once

#include "serial/CommException.h"

#include <QString>

#include <functional>

// The message of the link failure the action throws; empty when it throws none.
inline QString LinkFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const TSerialPortException& e) {
        return e.Message();
    }
    return {};
}
