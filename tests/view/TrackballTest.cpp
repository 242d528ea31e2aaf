// The quaternion trackball: drag rotations, composition with its periodic
// rescale, the rotation matrix and the home orientation.
#include "Trackball.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr float kTol = 1e-5f;

// Builds a unit quaternion, (axis × sin(θ/2), cos(θ/2)), with the axis normalised and the half
// angle in radians equal to degrees × π/360.
Quaternion axisAngle(float ax, float ay, float az, float degrees) {
  const float half = degrees * 3.14159265358979f / 360.0f;
  const float n = std::sqrt(ax * ax + ay * ay + az * az);
  return {ax / n * std::sin(half), ay / n * std::sin(half), az / n * std::sin(half), std::cos(half)};
}

float norm(const Quaternion &q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

// Compares component by component; a tolerance of 0 demands exact equality.
void expectNear(const Quaternion &actual, const Quaternion &expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
  EXPECT_NEAR(actual.w, expected.w, tol);
}

// Column-major product a · b of two 4 × 4 matrices, in double.
void multiply(const float a[16], const float b[16], double out[16]) {
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += double(a[k * 4 + row]) * b[col * 4 + k];
      out[col * 4 + row] = sum;
    }
}

class ViewTrackball : public ::testing::Test {
protected:
  // Clearing the global counter means that only the tests that set composeCount can reach the 98th
  // composition.
  void SetUp() override { composeCount = 0; }
};
} // namespace

// Ball of radius 0.8. Inside d = 0.8/√2 ≈ 0.566 the height is √(0.64 − d²); beyond it the height
// is 0.32/d. At d = 0.5 this gives √0.39 ≈ 0.624, and at d = 0.7 it gives 0.457.
TEST_F(ViewTrackball, SphereHeightIsTheBallInsideAndTheHyperbolicSheetOutside) {
  struct Case {
    float x, y, height;
  } cases[] = {
      {0.0f, 0.0f, 0.8f},                     // top of the ball
      {0.3f, 0.4f, std::sqrt(0.64f - 0.25f)}, // d = 0.5, inside
      {0.7f, 0.0f, 0.32f / 0.7f},             // d = 0.7 > 0.8/√2: sheet
      {0.0f, -180.0f, 0.32f / 180.0f},        // far out on the sheet
  };
  for (const Case &c : cases)
    EXPECT_NEAR(sphereHeight(c.x, c.y), c.height, kTol) << c.x << "," << c.y;
  // The two parts meet without a jump at the border.
  const float border = 0.8f * 0.70710678f;
  EXPECT_NEAR(sphereHeight(border - 1e-4f, 0), sphereHeight(border + 1e-4f, 0), 1e-3f);
}

// A zero-length drag must give exactly (0,0,0,1), even from points on the sheet and far outside
// the ball.
TEST_F(ViewTrackball, DragBetweenOnePointAndItselfIsTheIdentity) {
  const float points[][2] = {{0, 0}, {0.5f, -0.3f}, {2, 2}, {-0.99f, 0.99f}};
  for (const auto &p : points)
    expectNear(dragRotation(p[0], p[1], p[0], p[1]), Quaternion{0, 0, 0, 1}, 0);
}

TEST_F(ViewTrackball, DragTurnsTheFrontOfTheSceneWithThePointer) {
  // Where the scene point nearest the viewer (0, 0, 1) goes under the matrix.
  struct Case {
    const char *name;
    float p1x, p1y, p2x, p2y;
    float frontX, frontY; // signs: +1, -1 or 0
  } cases[] = {
      {"right", 0, 0, 0.1f, 0, +1, 0},
      {"left", 0, 0, -0.1f, 0, -1, 0},
      {"up", 0, 0, 0, 0.1f, 0, +1},
      {"down", 0, 0, 0, -0.1f, 0, -1},
  };
  for (const Case &c : cases) {
    const Quaternion q = dragRotation(c.p1x, c.p1y, c.p2x, c.p2y);
    EXPECT_NEAR(norm(q), 1.0f, kTol) << c.name;
    float m[16];
    rotationMatrix(q, m);
    const float frontX = m[8], frontY = m[9]; // third column: image of (0, 0, 1)
    EXPECT_EQ(frontX > 1e-4f ? 1 : frontX < -1e-4f ? -1 : 0, c.frontX) << c.name;
    EXPECT_EQ(frontY > 1e-4f ? 1 : frontY < -1e-4f ? -1 : 0, c.frontY) << c.name;
  }
}

// The angle comes back as 2·atan2(|v|, w) and the axis as v/|v|. A rightward drag turns about −y
// and an upward drag turns about +x. The corner-to-corner drag yields a half turn.
TEST_F(ViewTrackball, DragRotationTurnsByTheAngleAndAxisOfTheBall) {
  // Angles and axes worked out by hand from the ball of radius 0.8 and its
  // hyperbolic sheet, in double precision.
  struct Case {
    const char *name;
    float p1x, p1y, p2x, p2y;
    double degrees, ax, ay, az;
  } cases[] = {
      {"small step right from the centre", 0, 0, 0.1f, 0, 7.18076, 0, -1, 0},
      {"small step up from the centre", 0, 0, 0, 0.1f, 7.18076, 1, 0, 0},
      {"step up away from the centre", 0, 0.1f, 0, 0.2f, 7.29676, 1, 0, 0},
      {"oblique step on the ball", 0.2f, 0.3f, -0.1f, 0.4f, 22.89240, 0.321285, 0.837590, -0.441836},
      {"across the ball", -0.5f, 0, 0.5f, 0, 77.36437, 0, -1, 0},
      {"along the sheet", 0.7f, 0, 0.9f, 0, 16.11892, 0, -1, 0},
      {"corner to corner, clamped to a half turn", -1, -1, 1, 1, 180.0, 0.707107, -0.707107, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Quaternion q = dragRotation(c.p1x, c.p1y, c.p2x, c.p2y);
    const double sinHalf = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
    const double degrees = 2.0 * std::atan2(sinHalf, double(q.w)) * 180.0 / 3.14159265358979323846;
    EXPECT_NEAR(degrees, c.degrees, 1e-3);
    ASSERT_GT(sinHalf, 0.0);
    // sinHalf is asserted positive first, so these divisions never divide by zero.
    EXPECT_NEAR(q.x / sinHalf, c.ax, 1e-5);
    EXPECT_NEAR(q.y / sinHalf, c.ay, 1e-5);
    EXPECT_NEAR(q.z / sinHalf, c.az, 1e-5);
  }
}

// (−1,0,0,0) is a half turn about x, so the matrix diagonal reads 1, −1, −1.
TEST_F(ViewTrackball, HomeOrientationIsAHalfTurnAboutX) {
  const Quaternion home = homeOrientation();
  expectNear(home, Quaternion{-1, 0, 0, 0});
  float m[16];
  rotationMatrix(home, m);
  // y and z flip, x stays.
  EXPECT_NEAR(m[0], 1, kTol);
  EXPECT_NEAR(m[5], -1, kTol);
  EXPECT_NEAR(m[10], -1, kTol);
}

// Each expected matrix is listed in the order rotationMatrix writes it; the last four values and
// every fourth value form the identity's fourth row and column.
TEST_F(ViewTrackball, RotationMatrixOfKnownQuaternions) {
  const float s = std::sqrt(0.5f);
  struct Case {
    const char *name;
    Quaternion q;
    float m[16];
  } cases[] = {
      {"identity", {0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"quarter turn about z", {0, 0, s, s}, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"quarter turn about x", {s, 0, 0, s}, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
      {"quarter turn about y", {0, s, 0, s}, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case &c : cases) {
    float m[16];
    rotationMatrix(c.q, m);
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(m[i], c.m[i], kTol) << c.name << " value " << i;
  }
}

// Quaternion{} acts as the identity; the 97th case below shows this, where composing it with
// (0,0,0,2) leaves (0,0,0,2).
TEST_F(ViewTrackball, CompositionIsTheQuaternionProductAndTheMatrixProduct) {
  const struct {
    Quaternion q1, q2;
  } cases[] = {
      {axisAngle(1, 0, 0, 30), axisAngle(0, 1, 0, 50)},
      {axisAngle(0, 0, 1, 90), axisAngle(1, 1, 0, 120)},
      {axisAngle(1, 2, 3, 10), axisAngle(-3, 1, 2, 200)},
      {Quaternion{}, axisAngle(0, 1, 1, 45)},
  };
  for (const auto &c : cases) {
    Quaternion composed;
    // composeRotation puts q2 on the left: the result is the Hamilton product q2·q1.
    composeRotation(c.q1, c.q2, composed);
    // Hamilton product q2 · q1, in double.
    const double x1 = c.q1.x, y1 = c.q1.y, z1 = c.q1.z, w1 = c.q1.w;
    const double x2 = c.q2.x, y2 = c.q2.y, z2 = c.q2.z, w2 = c.q2.w;
    const Quaternion product{
        float(w2 * x1 + x2 * w1 + y2 * z1 - z2 * y1), float(w2 * y1 - x2 * z1 + y2 * w1 + z2 * x1),
        float(w2 * z1 + x2 * y1 - y2 * x1 + z2 * w1), float(w2 * w1 - x2 * x1 - y2 * y1 - z2 * z1)};
    expectNear(composed, product);

    // The matrix of the composition turns by q1 after q2.
    float m1[16], m2[16], mc[16];
    rotationMatrix(c.q1, m1);
    rotationMatrix(c.q2, m2);
    rotationMatrix(composed, mc);
    double expected[16];
    // For the matrices the order is m1·m2, the reverse of the quaternion order.
    multiply(m1, m2, expected);
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(mc[i], expected[i], 1e-5);
  }
}

TEST_F(ViewTrackball, CompositionMayWriteIntoItsSecondInput) {
  const Quaternion q1 = axisAngle(1, 2, 0, 40);
  Quaternion q2 = axisAngle(0, 1, 3, 70);
  Quaternion separate;
  composeRotation(q1, q2, separate);
  composeCount = 0;
  // Writing the result into q2 while reading it must give the same result as a separate output.
  // The counter is cleared so that this call and the first one both stay far from the 98th.
  composeRotation(q1, q2, q2);
  expectNear(q2, separate, 0);
}

TEST_F(ViewTrackball, EveryNinetyEighthCompositionRescalesBySquaredNorm) {
  const Quaternion doubled{0, 0, 0, 2}; // norm 2, squared norm 4
  const Quaternion unit = axisAngle(1, 1, 1, 33);
  struct Case {
    const char *name;
    int countBefore;
    Quaternion q2;
    Quaternion expected;
    int countAfter;
  } cases[] = {
      {"97th leaves it", 96, doubled, {0, 0, 0, 2}, 97},
      {"98th divides by the sum of squares", 97, doubled, {0, 0, 0, 0.5f}, 0},
      {"unit quaternion unchanged by the rescale", 97, unit, unit, 0},
  };
  // From 96 the composition is the 97th and leaves (0,0,0,2). From 97 it is the 98th: it divides
  // by the squared norm, 2/4 = 0.5, and resets the counter to 0. A unit quaternion is divided by
  // 1.
  for (const Case &c : cases) {
    composeCount = c.countBefore;
    Quaternion dest;
    composeRotation(Quaternion{}, c.q2, dest);
    expectNear(dest, c.expected);
    EXPECT_EQ(composeCount, c.countAfter) << c.name;
  }
  // Counting runs across every caller: 98 compositions from zero rescale once.
  composeCount = 0;
  // Each composition multiplies by the identity, so only the 98th changes q, dividing its w of 2
  // by 4.
  Quaternion q = doubled;
  for (int i = 0; i < 98; ++i)
    composeRotation(Quaternion{}, q, q);
  expectNear(q, Quaternion{0, 0, 0, 0.5f});
}
