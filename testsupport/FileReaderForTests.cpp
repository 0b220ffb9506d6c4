// The test program runs the file reader the build made, not one beside itself.
#include "TestPaths.h"

#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

class FileReaderForTests : public ::testing::Environment {
public:
    void SetUp() override { qputenv("VORNAL_FILE_READER", VORNAL_FILE_READER_PATH); }
};

const auto* const fileReaderEnvironment = ::testing::AddGlobalTestEnvironment(new FileReaderForTests);

} // namespace
