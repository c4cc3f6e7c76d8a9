/*
 * Turns a Treasury bill's bid and asked discounts and its days to maturity into one plus the
 * annual rate, and into that rate in percent. The prompts leave their answers in the program
 * state, where rateFromBillQuotes picks them up, so the three quotes must be set before it runs.
 */
#include "estimators/estimators.hpp"
#include "numeric/real_math.hpp"
#include "numeric/statement.hpp"

namespace estimators {
namespace {

using numeric::kHalf;
using numeric::kOne;
using numeric::Real;
using numeric::realPow;
using numeric::statement;

constexpr Real kDaysPerDiscountYear{360.0F};
constexpr Real kPercent{0.01F};
constexpr Real kFaceValue{10000.0F};
constexpr Real kPerFaceValue{0.0001F};
constexpr Real kMinusDaysPerYear{-365.0F};
constexpr Real kHundred{100.0F};
constexpr Real kMinusHundred{-100.0F};

}  // namespace

void computeRateFromBill(program_state::ProgramState& s, console::Console& console) {
  // clang-format off
  statement(10030); console.writeLine("THE FOLLOWING INFORMATION SHOULD BE OBTAINED");
  statement(10040); console.writeLine("FROM THE US TBILL WITH THE CLOSEST MATURITY");
  statement(10050); console.writeLine("DATE TO THE OPTION'S EXPIRATION DATE.");
  statement(10060); console.writeLine("");
  statement(10070); console.writeLine("ENTER THE BID DISCOUNT EXAMPLE: 14.61.");
  statement(10080); s.billBidDiscount = console.readNumbers(1).front();
  statement(10090); console.writeLine("ENTER THE ASKED DISCOUNT. EXAMPLE: 14.55.");
  statement(10100); s.billAskedDiscount = console.readNumbers(1).front();
  statement(10110); console.writeLine("ENTER THE NUMBER OF DAYS TO MATURITY FOR THE TBILL.");
  statement(10120); s.billDays = console.readNumbers(1).front();
  rateFromBillQuotes(s);  // 10140 to 10180
  statement(10190); console.writeLine("THE INTEREST RATE IS");
  // The picture shows two decimals; onePlusRate keeps the unrounded result in the state.
  statement(10200); console.writePictureLine("####.##", s.ratePercent);
  // clang-format on
}

void rateFromBillQuotes(program_state::ProgramState& s) {
  // The bill's price per 10000 of face value, from the average of its
  // discounts on a 360-day year; then that price's growth over 365 days.
  // clang-format off
  statement(10140); s.averageDiscount = (s.billBidDiscount + s.billAskedDiscount) * kHalf;
  // With discounts of 14.61 and 14.55 the average is 14.58, and 90 days make a fraction of 0.25.
  statement(10150); const Real dayFraction = s.billDays / kDaysPerDiscountYear;
  // The factor 0.01 turns the percentage into a fraction: 14.58 * 0.25 * 0.01 = 0.03645, so the
  // price is about 9635.5.
  statement(10160); s.billPrice = (kOne - ((s.averageDiscount * dayFraction) * kPercent)) * kFaceValue;
  // The exponent is negative because growth runs from price to face value, the inverse of price
  // over face: 0.96355 ^ (-365 / 90) is about 1.1625, a rate of 16.25 percent.
  statement(10170); s.onePlusRate = realPow(s.billPrice * kPerFaceValue, kMinusDaysPerYear / s.billDays);
  statement(10180); s.ratePercent = (s.onePlusRate * kHundred) + kMinusHundred;
  // clang-format on
}

}  // namespace estimators
