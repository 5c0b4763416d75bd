// A program of the family that writes beside the others: it appends members
// to a series of a shared databank, each named after the writer, while other
// programs write the same series. Built against the installed library.
//
//   pickstep-consumer 'Z:\srv\shared\Orders.cfg' Item writer-a 1000
#include <pickstep/databank.h>
#include <pickstep/failure.h>
#include <pickstep/series.h>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: pickstep-consumer DATABANK PREFIX WRITER COUNT\n";
    return 2;
  }
  const std::string databank = argv[1];
  const std::string prefix = argv[2];
  const std::string writer = argv[3];
  const int count = std::atoi(argv[4]);
  try {
    for (int i = 1; i <= count; ++i)
      pickstep::AppendSerial(databank, prefix, writer + "-" + std::to_string(i));
    pickstep::Set(databank, writer + " done", std::to_string(count));
    std::cout << writer << ": " << count << " members written, the series now has "
              << pickstep::CountSeries(databank, prefix) - 1 << '\n';
  } catch (const pickstep::Failure& failure) {
    std::cerr << "pickstep-consumer: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
