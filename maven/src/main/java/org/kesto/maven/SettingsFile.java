package org.kesto.maven;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.Locale;

import org.apache.maven.plugin.MojoExecutionException;

/** What the goals read from a settings file: its "Upgrade Code", as the launcher reads it. */
final class SettingsFile {
    private SettingsFile() {}

    /** The settings file beside {@code exe}: the same name with ".ini". */
    static File beside(File exe) {
        String name = exe.getName();
        int dot = name.lastIndexOf('.');
        return new File(exe.getAbsoluteFile().getParentFile(), (dot > 0 ? name.substring(0, dot) : name) + ".ini");
    }

    /**
     * The first "Upgrade Code" of section "Product Information" (names compared without regard to case, the value
     * without blanks at either end), or null when the file has none.
     */
    static String upgradeCode(File ini) throws MojoExecutionException {
        String text;
        try {
            // The file is in the users' ANSI code page; only an ASCII code reads the same in every one.
            text = new String(Files.readAllBytes(ini.toPath()), StandardCharsets.ISO_8859_1);
        } catch (IOException e) {
            throw new MojoExecutionException("cannot read " + ini + ": " + e.getMessage(), e);
        }
        boolean inSection = false;
        for (String line : text.split("\r\n|\r|\n")) {
            String trimmed = line.trim();
            if (trimmed.startsWith("[")) {
                int end = trimmed.indexOf(']');
                inSection = end > 0 && trimmed.substring(1, end).trim().equalsIgnoreCase("Product Information");
                continue;
            }
            int eq = trimmed.indexOf('=');
            if (!inSection || eq < 0 || trimmed.startsWith(";")) continue;
            if (!trimmed.substring(0, eq).trim().toLowerCase(Locale.ROOT).equals("upgrade code")) continue;
            String code = trimmed.substring(eq + 1).trim();
            for (char c : code.toCharArray())
                if (c > 0x7E)
                    throw new MojoExecutionException(ini + ": the Upgrade Code is not ASCII: give upgradeCode (and "
                            + "codePage) in the POM");
            return code;
        }
        return null;
    }
}
