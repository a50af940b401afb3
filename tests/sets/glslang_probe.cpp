// glslang_probe vertex|geometry FILE: the stage in FILE parsed and linked by glslang
// as the inspector parses one, printed as its tree (each node with its line), then each
// operation with its line and column; or the front end's errors, exit 1. The native and
// the Windows build must print the same.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

namespace {

class OperationLines : public glslang::TIntermTraverser {
public:
    bool visitBinary(glslang::TVisit, glslang::TIntermBinary* node) override { return PrintOperation(node); }
    bool visitUnary(glslang::TVisit, glslang::TIntermUnary* node) override { return PrintOperation(node); }
    bool visitAggregate(glslang::TVisit, glslang::TIntermAggregate* node) override { return PrintOperation(node); }

private:
    static bool PrintOperation(glslang::TIntermOperator* node)
    {
        printf("%d:%d: operation %d, %s\n", node->getLoc().line, node->getLoc().column, static_cast<int>(node->getOp()),
               node->getCompleteString().c_str());
        return true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "vertex" && kind != "geometry") {
        fprintf(stderr, "usage: glslang_probe vertex|geometry FILE\n");
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
        fprintf(stderr, "glslang_probe: cannot read %s\n", argv[2]);
        return 2;
    }
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string text = contents.str();
    const char* strings[] = {text.c_str()};
    const char* names[] = {argv[2]};
    const EShLanguage stage = kind == "vertex" ? EShLangVertex : EShLangGeometry;

    glslang::InitializeProcess();
    int status = 0;
    {
        glslang::TShader shader(stage);
        shader.setStringsWithLengthsAndNames(strings, nullptr, names, 1);
        glslang::TProgram program;
        if (!shader.parse(GetDefaultResources(), 330, false, EShMsgDefault)) {
            printf("%s", shader.getInfoLog());
            status = 1;
        } else {
            program.addShader(&shader);
            if (!program.link(EShMsgAST)) {
                printf("%s", program.getInfoLog());
                status = 1;
            } else {
                printf("%s%s", program.getInfoLog(), program.getInfoDebugLog());
                OperationLines lines;
                shader.getIntermediate()->getTreeRoot()->traverse(&lines);
            }
        }
    }
    glslang::FinalizeProcess();
    return status;
}
