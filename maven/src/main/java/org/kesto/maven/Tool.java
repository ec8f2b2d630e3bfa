package org.kesto.maven;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.List;

import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.logging.Log;

/** Runs a carried tool as a process, its output going to the build's log. */
final class Tool {
    private Tool() {}

    static int run(List<String> command, Log log) throws MojoExecutionException {
        log.debug("running " + String.join(" ", command));
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        try {
            Process process = builder.start();
            process.getOutputStream().close();
            // The tools write UTF-8 on Linux; on Windows their messages are
            // in the console's code page.
            Charset charset = System.getProperty("os.name").startsWith("Windows") ? Charset.defaultCharset()
                                                                                   : StandardCharsets.UTF_8;
            try (BufferedReader out = new BufferedReader(new InputStreamReader(process.getInputStream(), charset))) {
                for (String line; (line = out.readLine()) != null;) log.info(line);
            }
            return process.waitFor();
        } catch (IOException e) {
            throw new MojoExecutionException("cannot run " + command.get(0) + ": " + e.getMessage(), e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new MojoExecutionException("interrupted while " + command.get(0) + " ran", e);
        }
    }
}
