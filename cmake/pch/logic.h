// Precompiled for the libraries without widgets.
#pragma once

// In libstdc++ 12, std::stable_sort calls a function that the library itself marks deprecated, and
// Clang reports that. These must come first for the exception to apply.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <algorithm>
#include <memory>
#pragma clang diagnostic pop

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <expected>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ranges>
#include <set>
#include <span>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>
