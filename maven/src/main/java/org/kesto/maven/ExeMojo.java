package org.kesto.maven;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;

import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;

/**
 * Makes the application's exe: a copy of the chosen launcher branded by kesto-brand, with the project's jar carried
 * inside unless told otherwise.
 */
@Mojo(name = "exe", defaultPhase = LifecyclePhase.PACKAGE, threadSafe = true)
public class ExeMojo extends KestoMojo {
    /** The exe to write. */
    @Parameter(property = "kesto.outputFile", defaultValue = "${project.build.directory}/${project.build.finalName}.exe")
    File outputFile;

    /** The launcher's architecture: 32 (kesto.exe) or 64 (kesto64.exe); the runtime's must be the same. */
    @Parameter(property = "kesto.architecture", defaultValue = "32")
    String architecture;

    /** The console launcher (standard streams in the console it starts from) instead of the windowed one. */
    @Parameter(property = "kesto.console", defaultValue = "false")
    boolean console;

    /** The jar carried inside the exe: by default the project's own. */
    @Parameter(defaultValue = "${project.build.directory}/${project.build.finalName}.jar")
    File jar;

    /** Carry {@link #jar} inside the exe (false: the exe goes beside the jars, named in its settings). */
    @Parameter(property = "kesto.carryJar", defaultValue = "true")
    boolean carryJar;

    /** The application's icon (.ico). */
    @Parameter
    File icon;

    /** ProductName; by default the project's name. */
    @Parameter(defaultValue = "${project.name}")
    String productName;

    /** CompanyName; by default the project's organisation. */
    @Parameter(defaultValue = "${project.organization.name}")
    String company;

    /** FileDescription. */
    @Parameter
    String description;

    /** LegalCopyright. */
    @Parameter
    String copyright;

    /** The file version (up to four numbers); by default the leading numbers of the project's version. */
    @Parameter
    String fileVersion;

    /** The product version; by default as the file version. */
    @Parameter
    String productVersion;

    @Parameter(defaultValue = "${project.version}", readonly = true)
    String projectVersion;

    /** A manifest of your own, replacing the launcher's. */
    @Parameter
    File manifest;

    /** The manifest's execution level: asInvoker, highestAvailable or requireAdministrator. */
    @Parameter
    String executionLevel;

    /** Mark the exe long-path aware in its manifest. */
    @Parameter(defaultValue = "false")
    boolean longPathAware;

    /** The manifest's DPI awareness: unaware, system, PerMonitor, PerMonitorV2, or a list of them. */
    @Parameter
    String dpiAwareness;

    /** The address that the "JRE Not Found" dialog links to. */
    @Parameter
    String downloadUrl;

    /** Settings to embed as the enciphered block: an INI file (UTF-8). */
    @Parameter
    File embeddedSettingsFile;

    /** Settings to embed, written in the POM as INI text (each line's surrounding blanks dropped). */
    @Parameter
    String embeddedSettings;

    /**
     * The settings file shipped beside the exe, copied there as the exe's name with ".ini" (the launcher reads it
     * from there).
     */
    @Parameter
    File settingsFile;

    /**
     * The Upgrade Code of the settings file beside the exe, under which the block is enciphered: by default the one
     * {@link #settingsFile} names, or empty (an exe shipped without one, or with one that names none).
     */
    @Parameter
    String upgradeCode;

    /** The ANSI code page of the users' Windows, for an Upgrade Code outside ASCII (default 1252). */
    @Parameter
    Integer codePage;

    @Parameter(property = "kesto.skip", defaultValue = "false")
    boolean skip;

    @Override
    boolean skipped() {
        return skip;
    }

    @Override
    void run() throws MojoExecutionException, MojoFailureException {
        File launcher = Carried.launcher(Carried.launcherName(architecture, console), new File(workFolder, "launchers"));
        File settings = embeddedSettingsText();
        File parent = outputFile.getAbsoluteFile().getParentFile();
        if (!parent.isDirectory() && !parent.mkdirs()) throw new MojoExecutionException("cannot make " + parent);
        int status = runTool("kesto-brand", brandArguments(launcher, settings));
        if (status != 0) throw new MojoFailureException("kesto-brand failed (exit code " + status + ")");
        if (settingsFile != null) {
            File beside = SettingsFile.beside(outputFile);
            try {
                Files.copy(settingsFile.toPath(), beside.toPath(), StandardCopyOption.REPLACE_EXISTING);
            } catch (IOException e) {
                throw new MojoExecutionException("cannot copy " + settingsFile + " to " + beside + ": " + e.getMessage(),
                        e);
            }
            getLog().info("settings file " + beside);
        }
    }

    /** The Upgrade Code the block is enciphered under. */
    String blockUpgradeCode() throws MojoExecutionException {
        if (upgradeCode != null) return upgradeCode;
        String fromFile = settingsFile != null ? SettingsFile.upgradeCode(settingsFile) : null;
        return fromFile != null ? fromFile : "";
    }

    /** kesto-brand's arguments for this configuration. */
    List<String> brandArguments(File launcher, File settings) throws MojoExecutionException {
        List<String> a = new ArrayList<>();
        a.add(launcher.getPath());
        a.add(outputFile.getPath());
        if (carryJar) {
            if (!jar.isFile())
                throw new MojoExecutionException("no jar " + jar + " to carry (run the goal after the jar is made, "
                        + "or set carryJar to false)");
            option(a, "--jar", jar.getPath());
        }
        if (icon != null) option(a, "--icon", icon.getPath());
        option(a, "--product-name", productName);
        option(a, "--company", company);
        option(a, "--description", description);
        option(a, "--copyright", copyright);
        String fromProject = Versions.fromProjectVersion(projectVersion);
        if (fileVersion == null && fromProject == null && projectVersion != null)
            getLog().warn("the project version " + projectVersion + " does not start with a number: "
                    + "the exe keeps the launcher's version numbers (set fileVersion)");
        String file = fileVersion != null ? fileVersion : fromProject;
        option(a, "--file-version", file);
        option(a, "--product-version", productVersion != null ? productVersion : file);
        if (manifest != null) option(a, "--manifest", manifest.getPath());
        option(a, "--execution-level", executionLevel);
        if (longPathAware) a.add("--long-path-aware");
        option(a, "--dpi-awareness", dpiAwareness);
        option(a, "--download-url", downloadUrl);
        if (settings != null) {
            option(a, "--embed", settings.getPath());
            a.add("--upgrade-code");
            a.add(blockUpgradeCode());
            if (codePage != null) option(a, "--code-page", codePage.toString());
        }
        return a;
    }

    private static void option(List<String> a, String name, String value) {
        if (value == null || value.isEmpty()) return;
        a.add(name);
        a.add(value);
    }

    /** The settings file to embed: the one given, or the POM's text written out; null for none. */
    File embeddedSettingsText() throws MojoExecutionException {
        if (embeddedSettingsFile != null && embeddedSettings != null)
            throw new MojoExecutionException("give embeddedSettingsFile or embeddedSettings, not both");
        if (embeddedSettingsFile != null) return embeddedSettingsFile;
        if (embeddedSettings == null) return null;
        StringBuilder text = new StringBuilder();
        for (String line : embeddedSettings.split("\r?\n", -1)) {
            String trimmed = line.trim();
            if (text.length() > 0 || !trimmed.isEmpty()) text.append(trimmed).append('\n');
        }
        File file = new File(workFolder, "embedded-settings.ini");
        try {
            Files.createDirectories(workFolder.toPath());
            Files.write(file.toPath(), text.toString().getBytes(StandardCharsets.UTF_8));
        } catch (IOException e) {
            throw new MojoExecutionException("cannot write " + file + ": " + e.getMessage(), e);
        }
        return file;
    }
}
