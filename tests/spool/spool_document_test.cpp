// The spooler documents of two-pass jobs: what StartDocPrinter is given, and what a refused
// document does to the channel.
#include <gtest/gtest.h>

#include <string>

#include "include/job_state.h"
#include "spool/spool_output.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::RecordingSpooler;
using testing::SpoolerCall;
using testing::TestJob;

struct Channel {
  RecordingSpooler spooler;
  TestJob job{{.displayList = false, .printer = spooler.Handle()}};
  SpoolOutput& spool() { return job->Spool; }
};

TEST(SpoolStartDocument, PassesTheStoredDocumentInformation) {
  Channel ch;
  SpoolStoreDocumentInfo(u"Quarterly report", u"USB001");
  uint8_t bytes[10] = {};
  SpoolWrite(bytes, sizeof bytes);

  EXPECT_EQ(SpoolStartDocument(), 1);
  ASSERT_EQ(ch.spooler.calls.size(), 1u);
  const SpoolerCall& call = ch.spooler.calls[0];
  EXPECT_EQ(call.kind, SpoolerCall::StartDoc);
  EXPECT_EQ(call.documentName, u"Quarterly report");
  EXPECT_EQ(call.outputFile, u"USB001");
  EXPECT_EQ(call.dataType, u"RAW");
  // The description points into the channel's own fields.
  EXPECT_EQ(ch.spool().DocumentInfo[0], ch.spool().DocumentName);
  EXPECT_EQ(ch.spool().DocumentInfo[1], ch.spool().OutputFile);
  EXPECT_EQ(ch.spool().DocumentInfo[2], ch.spool().DataType);
  // A new document starts with an empty buffer; the channel stays open.
  EXPECT_EQ(ch.spool().Buffered, 0u);
  EXPECT_EQ(ch.spool().Open, 1);
  EXPECT_EQ(SpoolWrite(bytes, sizeof bytes), sizeof bytes);
}

TEST(SpoolStartDocument, RefusedDocumentClosesThePrinterAndShutsTheChannel) {
  Channel ch;
  SpoolStoreDocumentInfo(u"doc", u"LPT1:");
  ch.spooler.failStartDoc = true;
  EXPECT_EQ(SpoolStartDocument(), 0);
  EXPECT_EQ(ch.spooler.Trace(), "S C");
  EXPECT_EQ(ch.spool().Open, 0);
  EXPECT_EQ(ch.spool().PrinterHandle, nullptr);

  // The second pass is then written nowhere.
  uint8_t bytes[5000] = {};
  EXPECT_EQ(SpoolWrite(bytes, 10), 0u);
  EXPECT_EQ(SpoolWrite(bytes, sizeof bytes), 0u);
  EXPECT_EQ(SpoolFlush(), 0);
  EXPECT_EQ(SpoolEndDocument(), 1);
  EXPECT_EQ(ch.spooler.Trace(), "S C");
}

TEST(SpoolEndDocument, EndsTheDocumentWhenThereIsAPrinter) {
  Channel ch;
  EXPECT_EQ(SpoolEndDocument(), 1);
  EXPECT_EQ(ch.spooler.Trace(), "D");

  TestJob createJob{{.displayList = false, .printer = 0}};
  EXPECT_EQ(SpoolEndDocument(), 1);
  EXPECT_EQ(SpoolStartDocument(), 0);
}

// A spooler that cannot end the document (a file printer whose close failed) may have lost
// its last bytes: the end reports it, and the channel itself stays as it was.
TEST(SpoolEndDocument, ReportsADocumentThatCannotBeEnded) {
  Channel ch;
  ch.spooler.failEndDoc = true;
  SpoolWrite("front", 5);
  SpoolFlush();
  EXPECT_EQ(SpoolEndDocument(), 0);
  EXPECT_EQ(ch.spooler.Trace(), "W D");
  EXPECT_EQ(ch.spool().Open, 1);
}

// A two-pass job: the first document is flushed and ended, the second started on the same
// handle; each document gets exactly its own bytes.
TEST(SpoolStartDocument, SecondDocumentFollowsTheFirst) {
  Channel ch;
  SpoolStoreDocumentInfo(u"Two passes", u"USB002");
  SpoolWrite("front", 5);
  SpoolFlush();
  SpoolEndDocument();
  EXPECT_EQ(SpoolStartDocument(), 1);
  SpoolWrite("back", 4);
  SpoolFlush();
  SpoolEndDocument();
  EXPECT_EQ(ch.spooler.Trace(), "W D S W D");
  EXPECT_EQ(ch.spooler.StreamText(), "frontback");
}

TEST(SpoolStoreDocumentInfo, CutsLongNamesAndTerminatesEveryField) {
  Channel ch;
  std::u16string longName(400, u'n'), longPort(300, u'p');
  SpoolStoreDocumentInfo(longName.c_str(), longPort.c_str());
  EXPECT_EQ(std::u16string(ch.spool().DocumentName), std::u16string(259, u'n'));
  EXPECT_EQ(std::u16string(ch.spool().OutputFile), std::u16string(259, u'p'));

  SpoolStoreDocumentInfo(u"short", nullptr);
  EXPECT_EQ(std::u16string(ch.spool().DocumentName), u"short");
  EXPECT_EQ(ch.spool().DocumentName[6], 0);  // the rest of the old name is gone
  EXPECT_EQ(std::u16string(ch.spool().OutputFile), u"");

  // Fields filled to the brim by someone else still reach the spooler terminated.
  std::fill(std::begin(ch.spool().DocumentName), std::end(ch.spool().DocumentName), u'x');
  std::fill(std::begin(ch.spool().DataType), std::end(ch.spool().DataType), u'y');
  EXPECT_EQ(SpoolStartDocument(), 1);
  EXPECT_EQ(ch.spooler.calls[0].documentName, std::u16string(259, u'x'));
  EXPECT_EQ(ch.spooler.calls[0].dataType, std::u16string(31, u'y'));
}

}  // namespace
}  // namespace tarn5
