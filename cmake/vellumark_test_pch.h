// Precompiled for every test executable: the shared headers plus the test framework.
#pragma once
#include "vellumark_pch.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>
