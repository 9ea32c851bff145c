// The test programs' main: runs the tests as GoogleTest's own main does, then makes a skip show.
// GoogleTest ends a program whose tests were skipped with status 0, which CTest counts as passed.
// Here every skipped test gets a line "SKIPPED Suite.Name: reason", and a program in which a test
// was skipped and none failed ends with SkippedStatus, which CTest reports as "Skipped"
// (SKIP_RETURN_CODE in tests/CMakeLists.txt); tools/test.sh counts those and lists the reasons.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (status != 0 || unit.skipped_test_count() == 0)
        return status;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            if (!test.should_run() || !test.result()->Skipped())
                continue;
            std::string reason;
            for (int p = 0; p < test.result()->total_part_count(); ++p) {
                const testing::TestPartResult& part = test.result()->GetTestPartResult(p);
                if (part.skipped())
                    reason = part.message();
            }
            for (char& c : reason)
                c = c == '\n' ? ' ' : c;
            std::printf("SKIPPED %s.%s: %s\n", suite.name(), test.name(), reason.c_str());
        }
    }
    std::printf("%d of %d tests skipped, the others passed\n", unit.skipped_test_count(), unit.test_to_run_count());
    std::fflush(stdout);
    return testing_support::SkippedStatus;
}
