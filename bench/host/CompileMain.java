import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.tools.JavaCompiler;
import javax.tools.ToolProvider;

// An application that loads a few thousand classes: it compiles one small
// source file through javax.tools into a folder of its own.
public class CompileMain {
    public static void main(String[] args) throws Exception {
        Path folder = Files.createTempDirectory("kesto-bench");
        Path source = folder.resolve("Hello.java");
        Files.writeString(source, "public class Hello { public static void main(String[] a) { System.out.println(a.length); } }\n");
        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        int result = compiler.run(null, null, null, "-d", folder.toString(), source.toString());
        for (File f : folder.toFile().listFiles()) f.delete();
        Files.delete(folder);
        if (result != 0) System.exit(result);
    }
}
