package org.kesto.maven;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.Locale;

import org.apache.maven.plugin.MojoExecutionException;

/** The launchers and the tools this plugin carries, written out where a build can run them. */
final class Carried {
    private static final String ROOT = "/org/kesto/maven/carried/";
    static final String HOSTS = "Linux x86-64 and Windows";

    private Carried() {}

    /** The folder of the tools for this host, or why there is none. */
    static String toolFolder(String osName, String osArch) throws MojoExecutionException {
        String os = osName.toLowerCase(Locale.ROOT);
        String arch = osArch.toLowerCase(Locale.ROOT);
        if (os.startsWith("windows")) return "windows";
        if (os.equals("linux") && (arch.equals("amd64") || arch.equals("x86_64"))) return "linux-x86_64";
        throw new MojoExecutionException("the Kesto tools run on " + HOSTS + " build machines; this one is "
                + osName + " on " + osArch);
    }

    /** A carried tool ("kesto-brand", "kesto-check") for this host, written into {@code folder}. */
    static File tool(String name, File folder) throws MojoExecutionException {
        String host = toolFolder(System.getProperty("os.name"), System.getProperty("os.arch"));
        String file = host.equals("windows") ? name + ".exe" : name;
        return extract(host + "/" + file, new File(new File(folder, host), file), true);
    }

    /** The launcher's file name for the architecture (32 or 64) and kind. */
    static String launcherName(String architecture, boolean console) throws MojoExecutionException {
        String base;
        if ("32".equals(architecture)) base = "kesto";
        else if ("64".equals(architecture)) base = "kesto64";
        else throw new MojoExecutionException("architecture \"" + architecture + "\" is neither 32 nor 64");
        return base + (console ? "-console" : "") + ".exe";
    }

    static File launcher(String fileName, File folder) throws MojoExecutionException {
        return extract("launchers/" + fileName, new File(folder, fileName), false);
    }

    private static File extract(String resource, File target, boolean executable) throws MojoExecutionException {
        InputStream in = Carried.class.getResourceAsStream(ROOT + resource);
        if (in == null)
            throw new MojoExecutionException("this kesto-maven-plugin was built without " + resource
                    + ": build the launchers and the tools (scripts/build) before the plugin");
        try {
            File parent = target.getParentFile();
            if (!parent.isDirectory() && !parent.mkdirs()) throw new IOException("cannot make " + parent);
            try (InputStream from = in; OutputStream to = new FileOutputStream(target)) {
                byte[] buffer = new byte[65536];
                for (int n; (n = from.read(buffer)) > 0;) to.write(buffer, 0, n);
            }
            if (executable && !target.setExecutable(true))
                throw new IOException("cannot make " + target + " executable");
        } catch (IOException e) {
            throw new MojoExecutionException("cannot write " + target + ": " + e.getMessage(), e);
        }
        return target;
    }
}
