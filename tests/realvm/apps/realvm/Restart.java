package realvm;

import java.io.File;
import java.io.FileOutputStream;

// Ends main normally in its first run (the one that finds no file args[0])
// and with System.exit(5) in every later one; each run appends a line with
// its arguments to that file.
public class Restart {
    public static void main(String[] args) throws Exception {
        boolean first = !new File(args[0]).exists();
        StringBuilder line = new StringBuilder(first ? "first" : "later");
        for (int i = 1; i < args.length; ++i) line.append(' ').append(args[i]);
        FileOutputStream log = new FileOutputStream(args[0], true);
        log.write((line + "\n").getBytes("UTF-8"));
        log.close();
        if (!first) System.exit(5);
    }
}
