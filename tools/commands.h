// The subcommands of the tarn5 program. Each returns the process exit status.
#pragma once

namespace tarn5::tools {

int RunCommand(int argc, char** argv);     // tarn5 run JOBFILE -o OUT.prn
int DecodeCommand(int argc, char** argv);  // tarn5 decode STREAM.prn
int DlCommand(int argc, char** argv);      // tarn5 dl asm|dis FILE
int PrintCommand(int argc, char** argv);   // tarn5 print PICTURE -o OUT.prn

}  // namespace tarn5::tools
