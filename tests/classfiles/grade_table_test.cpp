/*
 * Checks the grade bands from two sides: gradeFor at both ends of each band, and the list from
 * gradeBands against gradeFor at each whole score in it.
 */
#include "classfiles/grade_table.hpp"

#include <gtest/gtest.h>

namespace klovix {
namespace {

TEST(GradeTable, EveryBandAtItsEdges) {
  struct Case {
    float score;
    const char* grade;
  } const cases[] = {
      {100, "A+"}, {98, "A+"}, {97, "A "}, {95, "A "}, {94, "A-"}, {92, "A-"}, {91, "B+"},
      {89, "B+"},  {88, "B "}, {86, "B "}, {85, "B-"}, {83, "B-"}, {82, "C+"}, {80, "C+"},
      {79, "C "},  {77, "C "}, {76, "C-"}, {74, "C-"}, {73, "D+"}, {71, "D+"}, {70, "D "},
      {68, "D "},  {67, "D-"}, {65, "D-"}, {64, "F "}, {0, "F "},
  };
  for (const Case& c : cases) EXPECT_EQ(gradeFor(c.score), c.grade) << c.score;
}

// The bands in whole scores, which the charts shade, say what gradeFor says.
TEST(GradeTable, BandsCoverEveryScoreOnceAsGradeForGrades) {
  int covered = 0;
  for (const GradeBand& band : gradeBands()) {
    for (int score = band.lowestScore; score <= band.highestScore; ++score) {
      EXPECT_EQ(gradeFor(static_cast<float>(score)), band.grade) << score;
      ++covered;
    }
  }
  // A gap between bands would pass the comparisons above, as its scores are never visited. The
  // count shows it: 0 to 100 makes 101 scores.
  EXPECT_EQ(covered, 101);
}

}  // namespace
}  // namespace klovix
