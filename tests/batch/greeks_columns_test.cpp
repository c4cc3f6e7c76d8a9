// The batch's greeks and implied sigma: the columns they add, a book of rows
// that fail each in its own way, and the implied sigma's round trip through
// the program.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "batch/option_row.hpp"
#include "batch/row_valuation.hpp"
#include "greeks/greeks.hpp"
#include "greeks/implied_sigma.hpp"
#include "option_cells.hpp"
#include "program_state/program_state.hpp"
#include "support/program_test.hpp"
#include "valuation/valuation.hpp"

namespace batch {
namespace {

using testing_support::csvRecords;
using testing_support::ProgramRun;
using testing_support::runProgram;

class GreeksBatch : public ::testing_support::ProgramTest<> {
 protected:
  ProgramRun batch(const std::string& input, std::vector<std::string> arguments = {}) const {
    arguments.insert(arguments.begin(), "--batch");
    return runProgram(program(), input, arguments);
  }
};

// A result row's fields by the header's names.
class Results {
 public:
  explicit Results(const std::string& output) : records_(csvRecords(output)) {}

  [[nodiscard]] std::size_t rows() const { return records_.empty() ? 0 : records_.size() - 1; }
  [[nodiscard]] const Record& header() const { return records_.front(); }
  // The field of a column in row (1 for the first after the header).
  [[nodiscard]] std::string at(std::size_t row, const std::string& column) const {
    for (std::size_t at = 0; at < header().size(); ++at) {
      if (header()[at] == column) {
        return records_.at(row).at(at);
      }
    }
    ADD_FAILURE() << "no column " << column;
    return {};
  }

 private:
  std::vector<Record> records_;
};

const std::string kHeader =
    "id,iterations,stock_price,strike_price,days_to_maturity,"
    "one_plus_rate,sigma";

TEST_F(GreeksBatch, GreeksComeAfterTheDeltaImpliedSigmaAtTheEnd) {
  const ProgramRun plain = batch(kHeader + "\na,224,100,100,365,1.05,.2\n");
  const ProgramRun withGreeks = batch(kHeader + "\na,224,100,100,365,1.05,.2\n", {"--greeks"});
  const ProgramRun priced = batch(kHeader + ",market_price\na,224,100,100,365,1.05,.2,10.45\n");
  const ProgramRun both =
      batch(kHeader + ",market_price\na,224,100,100,365,1.05,.2,10.45\n", {"--greeks"});
  const std::string results =
      "value,delta,shown_value,shown_delta,one_plus_rate_used,sigma_used,failure";
  const std::string greeks =
      "value,delta,gamma,theta,vega,rho,shown_value,shown_delta,"
      "one_plus_rate_used,sigma_used,failure";
  const std::string implied = ",implied_sigma,implied_failure";
  EXPECT_EQ(Results(plain.output).header(), csvRecords(kHeader + "," + results).front());
  EXPECT_EQ(Results(withGreeks.output).header(), csvRecords(kHeader + "," + greeks).front());
  EXPECT_EQ(Results(priced.output).header(),
            csvRecords(kHeader + ",market_price," + results + implied).front());
  EXPECT_EQ(Results(both.output).header(),
            csvRecords(kHeader + ",market_price," + greeks + implied).front());
  for (const ProgramRun* run : {&plain, &withGreeks, &priced, &both}) {
    EXPECT_EQ(run->status, 0) << run->errors;
    EXPECT_EQ(Results(run->output).at(1, "value"), "10.376888");
  }
}

TEST_F(GreeksBatch, ColumnsThatTheResultsAddAreRefusedInTheInput) {
  const ProgramRun gamma = batch(kHeader + ",gamma\na,2,100,100,365,1.05,.2,x\n", {"--greeks"});
  EXPECT_EQ(gamma.status, 2);
  EXPECT_EQ(gamma.errors,
            "callvalue: line 1: the header names the column \"gamma\", which the results add\n");
  const ProgramRun implied =
      batch(kHeader + ",market_price,implied_sigma\na,2,100,100,365,1.05,.2,9,x\n");
  EXPECT_EQ(implied.status, 2);
  EXPECT_EQ(
      implied.errors,
      "callvalue: line 1: the header names the column \"implied_sigma\", which the results add\n");
  // Without the options that add them they are the user's own.
  const ProgramRun own = batch(kHeader + ",gamma,implied_sigma\na,2,100,100,365,1.05,.2,x,y\n");
  EXPECT_EQ(own.status, 0) << own.errors;
  EXPECT_EQ(Results(own.output).at(1, "gamma"), "x");
  EXPECT_EQ(Results(own.output).at(1, "implied_sigma"), "y");
}

// A book whose rows fail each in its own way, the others valued (table in
// the input: id, N, S, X, T, R, sigma, market price).
TEST_F(GreeksBatch, EachFailureStaysInItsRow) {
  const ProgramRun run = batch(kHeader +
                                   ",market_price\n"
                                   "given,224,100,100,365,1.05,.2,10.45\n"
                                   "implied,224,100,100,365,1.05,,10.45\n"
                                   "oneStep,1,100,100,365,1.05,.2,\n"
                                   "aboveStock,224,100,100,365,1.05,.2,100.5\n"
                                   "belowIntrinsic,224,120,100,365,1.05,.2,19\n"
                                   "unreachable,224,120,100,365,1.05,.2,24.5\n"
                                   "noSteps,0,100,100,365,1.05,.2,10\n"
                                   "noSigma,224,100,100,365,1.05,,100.5\n"
                                   "sigmaEdge,224,100,100,365,1.05,.004,\n",
                               {"--greeks"});
  EXPECT_EQ(run.status, 1) << "rows failed";
  const Results r(run.output);
  ASSERT_EQ(r.rows(), 9U);
  const std::vector<std::string> greeks = {"gamma", "theta", "vega", "rho"};

  // A sigma given is the one valued at; the market price's is beside it.
  EXPECT_EQ(r.at(1, "sigma_used"), "0.2");
  EXPECT_EQ(r.at(1, "shown_value"), "10.38");
  EXPECT_EQ(r.at(1, "implied_sigma").substr(0, 5), "0.201");
  // None given: the implied one is valued at.
  EXPECT_EQ(r.at(2, "sigma_used"), r.at(2, "implied_sigma"));
  EXPECT_EQ(r.at(2, "shown_value"), "10.45");
  for (const std::size_t row : {1U, 2U}) {
    EXPECT_EQ(r.at(row, "failure"), "");
    for (const std::string& greek : greeks) {
      EXPECT_NE(r.at(row, greek), "") << greek;
    }
  }
  // One step: no step two, the rest as always, and no failure; a blank
  // market price asks for nothing.
  EXPECT_EQ(r.at(3, "gamma"), "");
  EXPECT_EQ(r.at(3, "theta"), "");
  EXPECT_NE(r.at(3, "vega"), "");
  EXPECT_NE(r.at(3, "rho"), "");
  EXPECT_EQ(r.at(3, "shown_value"), "12.11");
  EXPECT_EQ(r.at(3, "failure"), "");
  EXPECT_EQ(r.at(3, "implied_sigma"), "");
  EXPECT_EQ(r.at(3, "implied_failure"), "");
  // Market prices without an implied sigma, beside a value at the sigma
  // given.
  EXPECT_EQ(r.at(4, "implied_failure"), greeks::kAboveStockPrice);
  EXPECT_EQ(r.at(5, "implied_failure"), greeks::kBelowIntrinsicValue);
  EXPECT_EQ(r.at(6, "implied_failure"), greeks::kNoSigmaReaches);
  for (const std::size_t row : {4U, 5U, 6U}) {
    EXPECT_EQ(r.at(row, "implied_sigma"), "");
    EXPECT_NE(r.at(row, "value"), "");
    EXPECT_EQ(r.at(row, "failure"), "");
  }
  // A valuation that fails: its report, and nothing computed.
  EXPECT_EQ(r.at(7, "failure"), "Division by zero in line 490");
  EXPECT_EQ(r.at(7, "implied_failure"), greeks::kNoSigmaReaches);
  // No sigma given and none implied: nothing to value at.
  EXPECT_EQ(r.at(8, "failure"), "no sigma given and none implied: above the stock price");
  EXPECT_EQ(r.at(8, "sigma_used"), "");
  for (const std::size_t row : {7U, 8U}) {
    EXPECT_EQ(r.at(row, "value"), "");
    for (const std::string& greek : greeks) {
      EXPECT_EQ(r.at(row, greek), "") << greek;
    }
  }
  // sigma - 0.005 below 0: no vega, the value and the rest as always.
  EXPECT_EQ(r.at(9, "vega"), "");
  EXPECT_NE(r.at(9, "rho"), "");
  EXPECT_EQ(r.at(9, "failure"), "");
}

// Each row valued again at its implied sigma shows its market price: the
// first run's implied_sigma column becomes the second run's sigma.
TEST_F(GreeksBatch, ImpliedSigmasValueTheBookAtItsPricesAgain) {
  const std::string book =
      "iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,dividend_yield,"
      "dividend_days,market_price\n"
      "224,100,100,365,1.05,0,,10.45\n"
      "224,90,100,91,1.08,0,,1.23\n"
      "224,130,100,365,1.05,.06,200,33.5\n"
      "150,100,95,182,1.03,.01,45 136,8.76\n"
      "224,110,100,30,1.01,0,,10.5\n";
  const ProgramRun first = batch(book);
  ASSERT_EQ(first.status, 0) << first.errors;
  const Results implied(first.output);
  std::string again =
      "iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,dividend_yield,"
      "dividend_days,sigma\n";
  const std::vector<Record> rows = csvRecords(book);
  for (std::size_t row = 1; row < rows.size(); ++row) {
    Record fields = rows[row];
    fields.back() = implied.at(row, "implied_sigma");
    again += testing_support::joined(fields, ",") + "\n";
  }
  const ProgramRun second = batch(again);
  ASSERT_EQ(second.status, 0) << second.errors;
  const Results revalued(second.output);
  for (std::size_t row = 1; row < rows.size(); ++row) {
    EXPECT_EQ(revalued.at(row, "shown_value"), implied.at(row, "shown_value")) << "row " << row;
    EXPECT_EQ(std::stod(revalued.at(row, "shown_value")), std::stod(rows[row].back()))
        << "row " << row;
  }
}

// The row's results are those of the greeks layer for the same option.
TEST(RowGreeks, AreTheGreeksOfTheRowsOption) {
  OptionRow row;
  row.iterations = numeric::Real(224.0F);
  row.stockPrice = numeric::Real(110.0F);
  row.strikePrice = numeric::Real(100.0F);
  row.daysToMaturity = numeric::Real(182.0F);
  row.rate = numeric::Real(1.05F);
  row.sigma = numeric::Real(0.3F);
  const RowResult plain = valueRow(row);
  const RowResult withGreeks = valueRow(row, true);
  EXPECT_FALSE(plain.gamma || plain.theta || plain.vega || plain.rho);
  EXPECT_EQ(withGreeks.value, plain.value);
  EXPECT_EQ(withGreeks.delta, plain.delta);
  program_state::ProgramState s;
  s.iterations = row.iterations;
  s.stockPrice = row.stockPrice;
  s.strikePrice = row.strikePrice;
  s.daysToMaturity = row.daysToMaturity;
  s.onePlusRate = numeric::Real(1.05F);
  s.sigma = *row.sigma;
  EXPECT_EQ(withGreeks.vega, greeks::vega(s));
  EXPECT_EQ(withGreeks.rho, greeks::rho(s));
  valuation::valueOption(s);
  EXPECT_EQ(withGreeks.gamma, greeks::treeGamma(s));
  EXPECT_EQ(withGreeks.theta, greeks::treeTheta(s));
}

}  // namespace
}  // namespace batch
