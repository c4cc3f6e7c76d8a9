#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batch/csv_reader.hpp"
#include "number_text/entry_parser.hpp"
#include "support/program_run.hpp"

namespace batch::testing_support {

// One option as the text of its batch cells, which are also the answers
// typed at the dialogue's prompts. The rate is the bill's when billDays is
// not empty, else onePlusRate.
struct OptionCells {
  OptionCells(std::string iterations, std::string stockPrice, std::string strikePrice,
              std::string daysToMaturity, std::string onePlusRate, std::string billDays,
              std::string billBidDiscount, std::string billAskedDiscount, std::string sigma,
              std::string dividendYield = "0", std::vector<std::string> dividendDates = {})
      : iterations(std::move(iterations)),
        stockPrice(std::move(stockPrice)),
        strikePrice(std::move(strikePrice)),
        daysToMaturity(std::move(daysToMaturity)),
        onePlusRate(std::move(onePlusRate)),
        billDays(std::move(billDays)),
        billBidDiscount(std::move(billBidDiscount)),
        billAskedDiscount(std::move(billAskedDiscount)),
        sigma(std::move(sigma)),
        dividendYield(std::move(dividendYield)),
        dividendDates(std::move(dividendDates)) {}

  std::string iterations;
  std::string stockPrice;
  std::string strikePrice;
  std::string daysToMaturity;
  std::string onePlusRate;
  std::string billDays;
  std::string billBidDiscount;
  std::string billAskedDiscount;
  std::string sigma;
  std::string dividendYield;
  std::vector<std::string> dividendDates;
};

inline const Record kOptionHeader = {"iterations",        "stock_price",         "strike_price",
                                     "days_to_maturity",  "one_plus_rate",       "bill_days",
                                     "bill_bid_discount", "bill_asked_discount", "sigma",
                                     "dividend_yield",    "dividend_days"};

inline std::string joined(const std::vector<std::string>& parts, const std::string& between) {
  std::string text;
  for (const std::string& part : parts) {
    text += (text.empty() ? "" : between) + part;
  }
  return text;
}

// The batch row of the cells, in the order of kOptionHeader.
inline Record optionRecord(const OptionCells& cells) {
  return {cells.iterations,
          cells.stockPrice,
          cells.strikePrice,
          cells.daysToMaturity,
          cells.billDays.empty() ? cells.onePlusRate : "",
          cells.billDays,
          cells.billBidDiscount,
          cells.billAskedDiscount,
          cells.sigma,
          cells.dividendYield,
          joined(cells.dividendDates, " ")};
}

// The same option as the dialogue's answers, one a line, in the order it
// asks for them, ending with "N" at the closing question.
inline std::string dialogueAnswers(const OptionCells& cells) {
  std::vector<std::string> answers = {cells.iterations, cells.stockPrice, cells.strikePrice,
                                      cells.daysToMaturity};
  if (cells.billDays.empty()) {
    answers.insert(answers.end(), {"N", cells.onePlusRate});
  } else {
    answers.insert(answers.end(),
                   {"Y", cells.billBidDiscount, cells.billAskedDiscount, cells.billDays});
  }
  answers.insert(answers.end(), {"N", cells.sigma, cells.dividendYield});
  const number_text::NumbersEntry yield = number_text::parseNumbers(cells.dividendYield, 1);
  if (yield.verdict != number_text::EntryVerdict::Accepted || !yield.values.front().isZero()) {
    answers.push_back(std::to_string(cells.dividendDates.size()));
    answers.insert(answers.end(), cells.dividendDates.begin(), cells.dividendDates.end());
  }
  answers.emplace_back("N");
  return joined(answers, "\n") + "\n";
}

// A whole CSV text from records, each line ended by LF.
inline std::string csvText(const std::vector<Record>& records) {
  std::string text;
  for (const Record& record : records) {
    std::string line;
    for (const std::string& field : record) {
      std::string quoted = "\"";
      for (const char c : field) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      }
      line += (line.empty() ? "" : ",") + quoted + "\"";
    }
    text += line + "\n";
  }
  return text;
}

// The records of a CSV text, read by the batch's own reader.
inline std::vector<Record> csvRecords(const std::string& text) {
  std::istringstream input(text);
  CsvReader reader(input);
  std::vector<Record> records;
  while (std::optional<Record> record = reader.next()) {
    records.push_back(std::move(*record));
  }
  return records;
}

using ::testing_support::ProgramRun;
using ::testing_support::programUnderTest;
using ::testing_support::runProgram;

}  // namespace batch::testing_support
