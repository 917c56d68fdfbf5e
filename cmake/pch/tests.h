// Precompiled for the tests.
#pragma once

#include "widgets.h"

#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
